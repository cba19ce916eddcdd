import { createContext } from 'preact';
import { useContext } from 'preact/hooks';
import type { ToastInput, ToastItem } from './toast_state';

export interface ToastApi {
  push: (toast: ToastInput) => void;
  dismiss: (id: string) => void;
  notifications: ToastItem[];
  unreadCount: number;
  clearNotifications: () => void;
  removeNotification: (id: string) => void;
  markAllRead: () => void;
}

export const ToastContext = createContext<ToastApi | null>(null);

export function useToast(): ToastApi {
  const value = useContext(ToastContext);
  if (!value) throw new Error('useToast outside ToastProvider');
  return value;
}
