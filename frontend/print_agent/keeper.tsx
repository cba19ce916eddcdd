import { useEffect, useRef } from 'preact/hooks';
import { useLanguage } from '../i18n/language';
import { useAuth } from '../services/session';
import { CONNECTION_RESTORED_EVENT, ORDERS_CHANGED_EVENT, raiseWindowEvent } from '../services/events';
import { useToast } from '../ui';
import { closeDeviceChannel, openDeviceChannel, type ChannelCallbacks } from './channel';
import { orderCreatedToast, printFailedToast, statusToast, type ToastItem, type Translate } from './keeper_toasts';

export function raiseOrdersChanged(): void {
  raiseWindowEvent(ORDERS_CHANGED_EVENT);
}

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
      onPrintFailed: (text) => {
        live.current.push(printFailedToast(text, live.current.t, Date.now()));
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

  return null;
}
