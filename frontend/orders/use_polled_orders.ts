// The active orders of a board that refreshes itself by a timer. Loads may
// outlive the period (the request limit is longer than it): an answer is
// applied unless a later load's answer has been applied already.
import { useEffect, useRef, useState } from 'preact/hooks';
import { newestAnswer } from '../services/newest_answer';
import { ApiClient, asList } from '../services/api_client';
import type { Order } from '../services/records';
import { useAuth } from '../services/session';
import { failureText } from '../services/failure_text';

export type ActiveOrdersAnswer = { orders: Order[] } | { failure: string } | null;

/** The active orders, or the failure's own text ('' when it carries none); null when a later load's answer came first. */
export async function activeOrdersAnswer(token: string, mayApply: () => boolean): Promise<ActiveOrdersAnswer> {
  try {
    const orders = asList<Order>(await ApiClient.orders(token));
    return mayApply() ? { orders } : null;
  } catch (err) {
    return mayApply() ? { failure: failureText(err) } : null;
  }
}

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
  const fallbackRef = useRef(fallback);
  fallbackRef.current = fallback;

  useEffect(() => {
    if (!token) return;
    const loads = newestAnswer();
    const load = async () => {
      const answer = await activeOrdersAnswer(token, loads.start());
      if (answer === null) return;
      if ('orders' in answer) {
        setOrders(answer.orders);
        setError(null);
      } else setError(answer.failure || fallbackRef.current);
      setLoading(false);
    };
    void load();
    const timer = setInterval(() => void load(), periodMs);
    return () => {
      loads.stop();
      clearInterval(timer);
    };
  }, [token, periodMs]);

  return { orders, error, loading };
}
