import { act, cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LanguageProvider } from '../i18n/language';
import type { Order } from '../services/record_types';

const printers = vi.hoisted(() => ({ pending: [] as ((n: number) => void)[] }));
vi.mock('../print_agent/agent', () => ({
  listPrinters: () => new Promise((resolve) => printers.pending.push((n) => resolve(Array.from({ length: n }, (_, i) => ({ id: `p${i}` }))))),
}));

import { readOrders } from '../services/record_readers';
import { OrderPanel, type OrderPanelProps } from './order_panel';

const order = (over: Partial<Order> = {}): Order => ({
  id: 'order-0001-abcd', status: 'queued', payment_status: 'paid', created_at: '2026-01-01T08:00:00Z',
  items: [{ filename: 'cover.docx' }, { filename: 'b.pdf', file_url: 'http://h/b.pdf', copies: 2 }], ...over,
});

function panel(props: Partial<OrderPanelProps>) {
  const handlers = { onPrint: vi.fn(), onRetry: vi.fn(), onReady: vi.fn(), onHandover: vi.fn(), onOpenPrinters: vi.fn() };
  const ui = (p: Partial<OrderPanelProps>) => (
    <LanguageProvider>
      <OrderPanel order={order()} busy={false} {...handlers} {...p} />
    </LanguageProvider>
  );
  const view = render(ui(props));
  return { ...handlers, rerender: (p: Partial<OrderPanelProps>) => view.rerender(ui({ ...props, ...p })) };
}

const answerPrinters = async (index: number, count: number) => {
  await act(async () => printers.pending[index](count));
};
const actionButton = () => document.querySelector('.order-panel__action') as HTMLButtonElement;

beforeEach(() => {
  printers.pending = [];
});
afterEach(cleanup);

describe('OrderPanel', () => {
  it('leads to the printers page when there is no printer', async () => {
    const h = panel({});
    expect(actionButton().textContent).toBe('معاينة ثم طباعة');
    await answerPrinters(0, 0);
    expect(actionButton().textContent).toBe('لا توجد طابعة — فتح الطابعات');
    fireEvent.click(actionButton());
    expect(h.onOpenPrinters).toHaveBeenCalled();
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('previews the first file with an address, then confirms the whole order', async () => {
    const h = panel({});
    await answerPrinters(0, 1);
    fireEvent.click(actionButton());
    expect(screen.getByRole('dialog')).toBeTruthy();
    expect(document.getElementById('file-preview-title')!.textContent).toBe('b.pdf');
    expect(screen.getByText('2 / 2')).toBeTruthy();
    fireEvent.click(screen.getByText('تأكيد الطباعة'));
    expect(h.onPrint).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('dialog')).toBeNull();
    fireEvent.click(screen.getByTitle('معاينة'));
    expect(screen.getByRole('dialog')).toBeTruthy();
    h.rerender({ order: order({ id: 'another' }) });
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('confirms a retry through the preview and offers ready and handover directly', async () => {
    const h = panel({ order: order({ status: 'failed' }) });
    await answerPrinters(0, 1);
    fireEvent.click(actionButton());
    fireEvent.click(screen.getByText('تأكيد الإعادة'));
    expect(h.onRetry).toHaveBeenCalledTimes(1);
    h.rerender({ order: order({ id: 'o2', status: 'ready', payment_status: 'unpaid' }) });
    expect(actionButton().textContent).toBe('دفع وتسليم');
    fireEvent.click(actionButton());
    expect(h.onHandover).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('drops a printer answer for an order no longer shown', async () => {
    const h = panel({});
    h.rerender({ order: order({ id: 'other' }) });
    await answerPrinters(0, 0);
    expect(actionButton().textContent).toBe('معاينة ثم طباعة');
    await answerPrinters(1, 0);
    expect(actionButton().textContent).toBe('لا توجد طابعة — فتح الطابعات');
  });

  it('locks every control while busy and keeps the preview open', async () => {
    const h = panel({});
    await answerPrinters(0, 1);
    fireEvent.click(actionButton());
    h.rerender({ busy: true });
    expect(screen.getByText('...', { selector: '.doc-preview__footer button' })).toBeTruthy();
    expect((screen.getByText('إلغاء') as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByLabelText('إغلاق'));
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.getByRole('dialog')).toBeTruthy();
  });

  it('shows the empty state without an order', () => {
    panel({ order: null, storeName: 'مكتبة النور' });
    expect(screen.getByText('اختر طلباً')).toBeTruthy();
    expect(screen.getByText('من جدول مكتبة النور')).toBeTruthy();
  });
  it('shows a long customer note whole, read through the reading layer, in its own scrolling box', () => {
    const note = `${'اطبعوا الملف على ورق سميك من فضلكم، '.repeat(60)}والنهاية هنا.`;
    const [read] = readOrders([{ ...order(), notes: note }])!;
    panel({ order: read });
    const box = document.querySelector('.order-panel__notes')!;
    expect(box.textContent).toBe(note);
    expect(box.getAttribute('dir')).toBe('auto');
    expect(box.classList.contains('scroll-y')).toBe(true);
  });
});
