import type { ComponentChildren } from 'preact';
import { useCallback, useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { ToastContext, type ToastApi } from './toast_context';
import { applyPush, dismissToast, type ToastInput, type ToastLists } from './toast_state';
import { ToastStack } from './toast_cards';
import './toast.css';

export type { ToastInput, ToastItem, ToastTone } from './toast_state';
export { useToast, type ToastApi } from './toast_context';
export { NotificationCenter } from './notification_center';

/** Where toasts also go as desktop notifications; the shell hands in the host's. */
export interface DesktopNotifier {
  /** Whether notifications may be shown; asked when the provider starts. */
  permission: () => Promise<boolean>;
  show: (title: string, body?: string) => Promise<void>;
}

function sendDesktopNotification(notifier: DesktopNotifier, title: string, detail: string | null): void {
  const body = detail?.trim() || undefined;
  notifier
    .permission()
    .then((granted) => (granted ? notifier.show(title, body) : undefined))
    .catch(() => {});
}

export function ToastProvider({ children, notifier }: { children?: ComponentChildren; notifier?: DesktopNotifier }) {
  const [lists, setLists] = useState<ToastLists>({ screen: [], history: [] });
  // The lists also live in a ref so that two pushes in one tick both see each other.
  const current = useRef(lists);
  const update = useCallback((next: ToastLists) => {
    current.current = next;
    setLists(next);
  }, []);

  const notifierRef = useRef(notifier);
  notifierRef.current = notifier;

  useEffect(() => {
    void notifierRef.current?.permission().catch(() => false);
  }, []);

  const push = useCallback(
    (toast: ToastInput) => {
      const { lists: next, entry, notify } = applyPush(current.current, toast, Date.now());
      update(next);
      const desktop = notifierRef.current;
      if (notify && desktop) sendDesktopNotification(desktop, entry.title, entry.detail);
    },
    [update],
  );
  const dismiss = useCallback((id: string) => update(dismissToast(current.current, id, Date.now())), [update]);
  const removeNotification = useCallback(
    (id: string) => update({ ...current.current, history: current.current.history.filter((x) => x.id !== id) }),
    [update],
  );
  const clearNotifications = useCallback(() => update({ ...current.current, history: [] }), [update]);
  const markAllRead = useCallback(() => {
    const { history } = current.current;
    if (history.some((x) => !x.read)) update({ ...current.current, history: history.map((x) => (x.read ? x : { ...x, read: true })) });
  }, [update]);

  const value = useMemo<ToastApi>(
    () => ({
      push,
      dismiss,
      notifications: lists.history,
      unreadCount: lists.history.filter((x) => !x.read).length,
      clearNotifications,
      removeNotification,
      markAllRead,
    }),
    [lists.history, push, dismiss, clearNotifications, removeNotification, markAllRead],
  );

  return (
    <ToastContext.Provider value={value}>
      {children}
      <ToastStack toasts={lists.screen} onDismiss={dismiss} />
    </ToastContext.Provider>
  );
}
