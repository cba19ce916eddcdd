import { createContext, type ComponentChildren } from 'preact';
import './connection.css';
import { useContext, useEffect, useState } from 'preact/hooks';
import { useLanguage } from '../i18n/language';
import { connectionMonitor, type ConnectionSnapshot, type ConnectionStatus } from './connection_monitor';

export {
  connectionMonitor,
  createConnectionMonitor,
  type ConnectionMonitor,
  type ConnectionSnapshot,
  type ConnectionStatus,
} from './connection_monitor';
export { CONNECTION_LOST_EVENT, CONNECTION_RESTORED_EVENT } from './events';

export interface ConnectionValue {
  status: ConnectionStatus;
  online: boolean;
  snapshot: ConnectionSnapshot;
  checkNow: () => Promise<boolean>;
}

const ConnectionContext = createContext<ConnectionValue | null>(null);

export function ConnectionProvider({ children }: { children?: ComponentChildren }) {
  const [snapshot, setSnapshot] = useState<ConnectionSnapshot>(connectionMonitor.getSnapshot);
  useEffect(() => {
    connectionMonitor.start();
    return connectionMonitor.subscribe(setSnapshot);
  }, []);
  const value: ConnectionValue = {
    status: snapshot.status,
    online: snapshot.status === 'online',
    snapshot,
    checkNow: connectionMonitor.checkNow,
  };
  return <ConnectionContext.Provider value={value}>{children}</ConnectionContext.Provider>;
}

/** Outside the provider the page counts as online rather than failing. */
export function useConnection(): ConnectionValue {
  const value = useContext(ConnectionContext);
  if (value) return value;
  return {
    status: 'online',
    online: true,
    snapshot: connectionMonitor.getSnapshot(),
    checkNow: connectionMonitor.checkNow,
  };
}

export function OfflineBanner() {
  const { status, checkNow } = useConnection();
  const { t } = useLanguage();
  const [checking, setChecking] = useState(false);
  if (status !== 'offline') return null;
  const retry = async () => {
    setChecking(true);
    try {
      await checkNow();
    } finally {
      setChecking(false);
    }
  };
  return (
    <div class="offline-banner" role="status" aria-live="polite" data-testid="offline-banner">
      <div class="offline-banner__text">
        <strong class="offline-banner__title">{t('banner.title')}</strong>
        <span class="offline-banner__detail">{t('status.offline_banner')}</span>
      </div>
      <button type="button" class="offline-banner__retry" disabled={checking} onClick={retry}>
        {checking ? t('banner.checking') : t('banner.retry')}
      </button>
    </div>
  );
}
