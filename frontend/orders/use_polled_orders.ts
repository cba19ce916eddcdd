// The active orders of a board that refreshes itself by a timer. Loads may
// outlive the period (the request limit is longer than it), so an answer is
// applied unless a later load's answer has been applied already.
import { ApiClient, asList } from '../services/api_client';
import { failureText } from '../services/failure_text';
import type { Order } from '../services/record_types';
import { useAuth } from '../services/session';
import { useLoaded } from '../services/use_loader';

export interface PolledOrders {
  orders: Order[];
  error: string | null;
  loading: boolean;
}

const NO_ORDERS: Order[] = [];

export function usePolledOrders(periodMs: number, fallback: string): PolledOrders {
  const { token } = useAuth();
  const { value, error, loading } = useLoaded({
    rule: 'newest-answer',
    read: () => (token ? ApiClient.orders(token) : null),
    shape: (answer) => asList<Order>(answer),
    failure: (err) => failureText(err, fallback),
    restartOn: [token, periodMs],
    everyMs: periodMs,
  });
  return { orders: value ?? NO_ORDERS, error, loading };
}
