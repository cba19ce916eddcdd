import type { ComponentChildren } from 'preact';
import { useAuth } from '../services/session';
import { Redirect } from '../services/router';
import { LOGIN_PATH } from './pairing';

/**
 * Keeps every screen but pairing behind a device token. It decides only once
 * the stored token has been read, so a paired computer never flashes the pairing screen.
 */
export function RequireDevice({ children }: { children?: ComponentChildren }) {
  const { token, ready } = useAuth();
  if (!ready) return null;
  if (!token) return <Redirect to={LOGIN_PATH} />;
  return <>{children}</>;
}
