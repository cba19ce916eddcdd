import { useState } from 'preact/hooks';
import { listPrinters } from '../print_agent/agent';
import { useLoader } from '../services/use_loader';
import { clampIndex } from './order_rules';

export type PreviewMode = 'view' | 'print' | 'retry';

interface PreviewState {
  orderId: string | null;
  open: boolean;
  index: number;
  mode: PreviewMode;
}

// The printer count for the shown order; null until known. An answer for an
// order that is no longer shown, or after the panel has gone, is dropped.
export function usePrinterCount(orderId: string | null): number | null {
  const [count, setCount] = useState<number | null>(null);
  useLoader({
    rule: 'latest-start',
    reset: () => setCount(null),
    read: () => (orderId === null ? null : listPrinters()),
    apply: (list) => setCount(list.length),
    fail: () => setCount(0),
    restartOn: [orderId],
  });
  return count;
}

/** The document preview of one order: another order starts closed on its first file. */
export function useOrderPreview(orderId: string | null, fileCount: number) {
  const closed = (): PreviewState => ({ orderId, open: false, index: 0, mode: 'view' });
  const [state, setState] = useState<PreviewState>(closed);
  const preview = state.orderId === orderId ? state : closed();
  const change = (next: (p: PreviewState) => Partial<PreviewState>) =>
    setState((prev) => {
      const base = prev.orderId === orderId ? prev : closed();
      return { ...base, ...next(base), orderId };
    });
  return {
    preview,
    open: (index: number, mode: PreviewMode) => change(() => ({ open: true, index: clampIndex(index, fileCount), mode })),
    close: () => change(() => ({ open: false })),
    step: (by: number) => change((p) => ({ index: clampIndex(p.index + by, fileCount) })),
  };
}
