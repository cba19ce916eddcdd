import { useEffect, useRef } from 'preact/hooks';
import { useLanguage } from '../i18n/language';
import { useAuth } from '../services/session';
import { CONNECTION_RESTORED_EVENT, LEDGER_MEMORY_ONLY_EVENT, ORDERS_CHANGED_EVENT, raiseWindowEvent } from '../services/events';
import { useToast } from '../ui';
import { closeDeviceChannel, openDeviceChannel, type ChannelCallbacks } from './device_channel';
import { ledgerTroubled } from './job_ledger';
import { ledgerNoticeToast, orderCreatedToast, printFailedToast, statusToast, type ToastItem, type Translate } from './channel_toasts';

export function raiseOrdersChanged(): void {
  raiseWindowEvent(ORDERS_CHANGED_EVENT);
}

// Told once per page, whichever keeper is mounted when the ledger fails.
let ledgerNoticeShown = false;

function quietly(fn: () => void): void {
  try {
    fn();
  } catch {
    // closing must never stop the reopening that follows
  }
}

// Holds the realtime channel open while a device token exists and turns its
// events into toasts and window events. It draws nothing.
export function DeviceChannelKeeper() {
  const { token } = useAuth();
  const { push } = useToast();
  const { t } = useLanguage();
  // The latest toast operation and dictionary, read at call time so that a
  // language change does not cost a reconnection.
  const live = useRef<{ push: (toast: ToastItem) => void; t: Translate }>({ push, t });
  live.current = { push, t };

  useEffect(() => {
    if (!token) return undefined;
    const callbacks: ChannelCallbacks = {
      onOrderCreated: (payload) => {
        live.current.push(orderCreatedToast(payload, live.current.t, Date.now()));
        raiseOrdersChanged();
      },
      onPrintStatus: (text, code) => {
        const toast = statusToast(code, text, Date.now());
        if (!toast) return;
        live.current.push(toast);
        if (toast.tone === 'success') raiseOrdersChanged();
      },
      onPrintFailed: (text, job) => {
        live.current.push(printFailedToast(text, live.current.t, Date.now(), job));
        raiseOrdersChanged();
      },
    };
    let close = openDeviceChannel(token, callbacks);
    const reopen = () => {
      quietly(close);
      quietly(closeDeviceChannel);
      close = openDeviceChannel(token, callbacks);
      raiseOrdersChanged();
    };
    window.addEventListener(CONNECTION_RESTORED_EVENT, reopen);
    return () => {
      window.removeEventListener(CONNECTION_RESTORED_EVENT, reopen);
      quietly(close);
    };
  }, [token]);

  // Printing goes on when the ledger cannot be written; the operator is told
  // that a crash may then print a job again.
  useEffect(() => {
    const warn = () => {
      if (ledgerNoticeShown) return;
      ledgerNoticeShown = true;
      live.current.push(ledgerNoticeToast(live.current.t));
    };
    if (ledgerTroubled()) warn();
    window.addEventListener(LEDGER_MEMORY_ONLY_EVENT, warn);
    return () => window.removeEventListener(LEDGER_MEMORY_ONLY_EVENT, warn);
  }, []);

  return null;
}
