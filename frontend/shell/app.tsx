import { LanguageProvider } from '../i18n/language';
import { ConnectionProvider } from '../services/connection';
import { AuthProvider } from '../services/session';
import { ToastProvider } from '../services/toast';
import { LoginLayout, ShellLayout } from './layouts';
import { ROUTES } from './nav_items';
import { RequireDevice } from './require_device';
import { MemoryRouter, useLocation } from '../services/router';
import { ScreenRoute } from './screens';
import { useTokenStoreNotice } from './token_store_notice';

/** The two top routes: pairing, and everything else behind the device guard. */
function TopRoutes() {
  const path = useLocation();
  useTokenStoreNotice();
  if (path === ROUTES.login) return <LoginLayout />;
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
    <LanguageProvider>
      <ConnectionProvider>
        <TopRoutes />
      </ConnectionProvider>
    </LanguageProvider>
  );
}

/**
 * The providers, outermost first. The session and the toasts sit outside the
 * language provider, which is why they read the stored language themselves.
 */
export function Root() {
  return (
    <MemoryRouter initialPath={ROUTES.home}>
      <AuthProvider>
        <ToastProvider>
          <App />
        </ToastProvider>
      </AuthProvider>
    </MemoryRouter>
  );
}
