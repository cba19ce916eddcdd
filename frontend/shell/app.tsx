import { LanguageProvider } from '../i18n/language';
import { HOME_PATH } from '../orders/dashboard';
import { ConnectionProvider } from '../services/connection';
import { desktopNotifier } from '../services/desktop_notifier';
import { AuthProvider } from '../services/session';
import { ToastProvider } from '../ui';
import { LoginLayout, ShellLayout } from './window_frames';
import { LOGIN_PATH } from './pairing';
import { RequireDevice } from './require_device';
import { MemoryRouter, useLocation } from '../services/router';
import { ScreenRoute } from './screens';
import { useTokenStoreNotice } from './token_store_notice';

/** The two top routes: pairing, and everything else behind the device guard. */
function TopRoutes() {
  const path = useLocation();
  useTokenStoreNotice();
  if (path === LOGIN_PATH) return <LoginLayout />;
  return (
    <RequireDevice>
      <ShellLayout>
        <ScreenRoute path={path} />
      </ShellLayout>
    </RequireDevice>
  );
}

export function App() {
  return (
    <ConnectionProvider>
      <TopRoutes />
    </ConnectionProvider>
  );
}

/**
 * The providers, outermost first. The language provider stands outside all
 * others, so that the session, the toasts and the banner read the dictionary
 * like every screen.
 */
export function Root() {
  return (
    <LanguageProvider>
      <MemoryRouter initialPath={HOME_PATH}>
        <AuthProvider>
          <ToastProvider notifier={desktopNotifier}>
            <App />
          </ToastProvider>
        </AuthProvider>
      </MemoryRouter>
    </LanguageProvider>
  );
}
