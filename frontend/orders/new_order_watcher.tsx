import { useRef } from 'preact/hooks';
import { useLanguage } from '../i18n/language';
import { ApiClient } from '../services/api_client';
import { CONNECTION_RESTORED_EVENT, ORDERS_CHANGED_EVENT } from '../services/events';
import { useAuth } from '../services/session';
import { useLoader } from '../services/use_loader';
import { useToast } from '../ui';
import { applyPoll } from './new_orders';

export const WATCH_INTERVAL_MS = 20_000;

export interface KnownIds {
  current: Set<string> | null;
}

// Announces every order that becomes active that the realtime channel
// missed. The known ids belong to the shell instance: a restart of the
// watcher (a language change) must not announce the active orders again.
export function NewOrderWatcher({ known }: { known?: KnownIds }) {
  const { token } = useAuth();
  const { push } = useToast();
  const { t } = useLanguage();
  const own = useRef<Set<string> | null>(null);
  const ids: KnownIds = known ?? own;

  // A failed poll is no answer (the banner and the connection line show the
  // outage); a poll answered after a later poll's answer is dropped, as it
  // may predate orders the later one has already seen or forgotten.
  useLoader({
    rule: 'newest-answer',
    read: () => (token ? ApiClient.orders(token) : null),
    apply: (answer) => {
      const result = applyPoll(ids.current, answer);
      ids.current = result.known;
      // An order the realtime channel announced is announced here too, with
      // the customer's name: the two toasts have different ids.
      for (const a of result.announce) {
        push({
          id: `order-${a.id}`,
          tone: 'success',
          title: t('notification.new_order_title', { label: a.label }),
          ...(a.customer ? { detail: a.customer } : {}),
          durationMs: 6_000,
        });
      }
    },
    restartOn: [token, push, t],
    everyMs: WATCH_INTERVAL_MS,
    onEvents: [CONNECTION_RESTORED_EVENT, ORDERS_CHANGED_EVENT],
  });

  return null;
}
