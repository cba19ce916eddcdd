// The active orders of a board that refreshes itself by a timer. Loads may
// outlive the period (the request limit is longer than it), so an answer is
// applied unless a later load's answer has been applied already.
import { useState } from 'preact/hooks';
import { ApiClient, asList } from '../services/api_client';
import { failureText } from '../services/failure_text';
import type { Order } from '../services/records';
import { useAuth } from '../services/session';
import { useLoader } from '../services/use_loader';

export interface PolledOrders {
  orders: Order[];
  error: string | null;
  loading: boolean;
}

export function usePolledOrders(periodMs: number, fallback: string): PolledOrders {
  const { token } = useAuth();
  const [orders, setOrders] = useState<Order[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [loading, setLoading] = useState(true);

  useLoader({
    rule: 'newest-answer',
    read: () => (token ? ApiClient.orders(token) : null),
    apply: (answer) => {
      setOrders(asList<Order>(answer));
      setError(null);
      setLoading(false);
    },
    fail: (err) => {
      setError(failureText(err, fallback));
      setLoading(false);
    },
    restartOn: [token, periodMs],
    everyMs: periodMs,
  });

  return { orders, error, loading };
}
