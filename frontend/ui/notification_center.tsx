import { createPortal } from 'preact/compat';
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { relativeTime, useLanguage } from '../i18n/language';
import { Icons } from './icons';
import { cx } from './classes';
import { ToneIcon } from './toast_cards';
import { useToast } from './toast_context';
import { panelPlacement, unreadBadge } from './toast_state';

type Placement = ReturnType<typeof panelPlacement>;

export function NotificationCenter({ class: extra }: { class?: string }) {
  const { notifications, unreadCount, markAllRead, clearNotifications, removeNotification } = useToast();
  const { t, language } = useLanguage();
  const [open, setOpen] = useState(false);
  const [place, setPlace] = useState<Placement | null>(null);
  const [, setClock] = useState(0);
  const bell = useRef<HTMLButtonElement>(null);
  const panel = useRef<HTMLDivElement>(null);

  const toggle = () => {
    if (!open) markAllRead();
    setOpen(!open);
  };

  useLayoutEffect(() => {
    if (!open) return;
    const measure = () => {
      const box = bell.current?.getBoundingClientRect();
      if (box) setPlace(panelPlacement(box, window.innerWidth, language === 'ar'));
    };
    measure();
    window.addEventListener('resize', measure);
    window.addEventListener('scroll', measure, true);
    return () => {
      window.removeEventListener('resize', measure);
      window.removeEventListener('scroll', measure, true);
    };
  }, [open, language, notifications.length]);

  useEffect(() => {
    if (!open) return;
    const onPointer = (e: MouseEvent) => {
      const target = e.target as Node | null;
      if (target && (bell.current?.contains(target) || panel.current?.contains(target))) return;
      setOpen(false);
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') setOpen(false);
    };
    // Relative times move on while the panel stays open.
    const tick = setInterval(() => setClock((n) => n + 1), 30_000);
    document.addEventListener('mousedown', onPointer);
    document.addEventListener('keydown', onKey);
    return () => {
      clearInterval(tick);
      document.removeEventListener('mousedown', onPointer);
      document.removeEventListener('keydown', onKey);
    };
  }, [open]);

  const label = unreadCount > 0 ? t('notification.label_with_unread', { count: unreadCount }) : t('notification.title');
  const summary =
    notifications.length === 0
      ? t('notification.nothing_new')
      : unreadCount > 0
        ? t('notification.unread', { count: unreadCount })
        : t('notification.count', { count: notifications.length });

  return (
    <>
      <button
        ref={bell}
        type="button"
        class={cx('notif-bell', extra)}
        aria-label={label}
        title={label}
        aria-haspopup="dialog"
        aria-expanded={open}
        onClick={toggle}
      >
        <Icons.bell size={18} />
        {unreadCount > 0 && (
          <span class="notif-bell__badge" aria-hidden="true">
            {unreadBadge(unreadCount)}
          </span>
        )}
      </button>
      {open &&
        createPortal(
          <div
            ref={panel}
            role="dialog"
            aria-label={t('notification.title')}
            class="notif-panel"
            dir={language === 'ar' ? 'rtl' : 'ltr'}
            style={place ? { top: place.top, left: place.left, width: place.width } : { visibility: 'hidden' }}
          >
            <div class="notif-panel__head">
              <div>
                <h2 class="notif-panel__title">{t('notification.title')}</h2>
                <div class="notif-panel__summary">{summary}</div>
              </div>
              {notifications.length > 0 && (
                <button type="button" class="notif-panel__clear" onClick={clearNotifications}>
                  {t('notification.clear_all')}
                </button>
              )}
            </div>
            {notifications.length === 0 ? (
              <div class="notif-panel__empty">
                <span class="notif-panel__empty-icon"><Icons.bell size={24} /></span>
                <div class="notif-panel__empty-title">{t('notification.empty')}</div>
                <div class="notif-panel__empty-detail">{t('notification.empty_detail')}</div>
              </div>
            ) : (
              <ul class="notif-panel__list">
                {notifications.map((n) => (
                  <li key={n.id} class={cx('notif-entry', `notif-entry--${n.tone}`, !n.read && 'notif-entry--unread')} data-unread={!n.read}>
                    {!n.read && <span class="notif-entry__dot" aria-hidden="true" />}
                    <span class="notif-entry__icon" aria-hidden="true">
                      <ToneIcon tone={n.tone} size={18} />
                    </span>
                    <div class="notif-entry__text">
                      {/* a text of the other language keeps its own order */}
                      <div class="notif-entry__title"><bdi>{n.title}</bdi></div>
                      {n.detail && <div class="notif-entry__detail"><bdi>{n.detail}</bdi></div>}
                      <div class="notif-entry__time">{relativeTime(n.createdAt, t, language)}</div>
                    </div>
                    <button
                      type="button"
                      class="notif-entry__remove"
                      aria-label={t('notification.remove')}
                      title={t('notification.remove')}
                      onClick={() => removeNotification(n.id)}
                    >
                      <Icons.x size={14} />
                    </button>
                  </li>
                ))}
              </ul>
            )}
          </div>,
          document.body,
        )}
    </>
  );
}
