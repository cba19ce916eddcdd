import { act, cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LanguageProvider } from '../i18n/language';

// The back end behind the real ApiClient: answers by method and path, and
// notes every request with its body.
const backend = vi.hoisted(() => ({
  calls: [] as Array<{ method: string; path: string; body: unknown }>,
  answers: {} as Record<string, unknown>,
}));
vi.mock('../services/rest_call', async (original) => ({
  ...(await original<typeof import('../services/rest_call')>()),
  authedRequest: async (path: string, _token: string, init: { method?: string; body?: string }) => {
    const method = init.method ?? 'GET';
    backend.calls.push({ method, path, body: init.body === undefined ? undefined : JSON.parse(init.body) });
    const answer = backend.answers[`${method} ${path}`];
    if (answer instanceof Error) throw answer;
    return answer;
  },
}));
vi.mock('../services/session', () => ({ useAuth: () => ({ token: 'tok' }) }));

import { PaymentReview } from './payment_review';

const item = (id: string, number: string) => ({ payment_id: id, order_number: number, customer_name: 'Huda', method: 'bank_transfer',
  amount_display: '5.100 ر.ع', payment_status: 'under_review' });
const detail = (id: string, extra: Record<string, unknown> = {}) => ({
  payment_id: id, amount_display: '5.100 ر.ع', payment_status: 'under_review', method: 'bank_transfer',
  order: { number: `#${id}`, customer_name: 'Huda', customer_phone: '+96898889900' },
  transfer: { beneficiary_name: 'مكتبة النور', bank_name: 'بنك مسقط' },
  active_receipt: { file_url: `http://127.0.0.1:4000/files/receipts/${id}/2/THIRD-TRY.PDF`, filename: 'THIRD-TRY.PDF', mime_type: '', duplicates: [] },
  history: [{ id: 'a1', attempt_number: 1, status: 'rejected', file_url: `http://127.0.0.1:4000/files/receipts/${id}/0/first.png` }],
  ...extra,
});

const flush = () => act(async () => {
  for (let i = 0; i < 5; i++) await Promise.resolve();
});
const mount = async () => {
  render(<LanguageProvider><PaymentReview /></LanguageProvider>);
  await flush();
};
const button = (text: string) => Array.from(document.querySelectorAll('button')).find((b) => b.textContent?.includes(text))!;
const alertText = () => document.querySelector('[role="alert"]')?.textContent;
const press = async (text: string) => {
  fireEvent.click(button(text));
  await flush();
};
const posts = () => backend.calls.filter((c) => c.method === 'POST').map((c) => [c.path, c.body]);

beforeEach(() => {
  backend.calls = [];
  backend.answers = {
    'GET /shop/payments': [
      { id: 'cash-1', order_number: '#1010', amount_display: '1.500 ر.ع', status: 'paid', method: 'pay_at_pickup', in_store_method: 'cash', created_at: '2026-03-01T09:00:00Z' },
      { id: 'p2', order_number: '#1012', amount_display: '1.500 ر.ع', status: 'paid', method: 'bank_transfer', created_at: '2026-03-01T09:00:00Z' },
    ],
    'GET /shop/payment-verification': [item('p1', '#1018'), item('p2', '#1012')],
    'GET /shop/payment-verification/p1': detail('p1'),
    'GET /shop/payment-verification/p2': detail('p2', { active_receipt: { file_url: 'http://127.0.0.1:4000/r.png', filename: 'r.png', mime_type: 'image/png', duplicates: [{ order_number: '#0987' }, { order_number: '#0950' }] } }),
  };
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('PaymentReview', () => {
  it('opens a receipt from the queue: a PDF in its frame, older attempts in the viewer', async () => {
    await mount();
    expect(screen.getByText('#1018')).toBeTruthy();
    fireEvent.click(document.querySelector('[data-payment-id="p1"]')!);
    await flush();
    expect(screen.getByText('مراجعة إيصال الدفع', { exact: false }).textContent).toContain('#p1');
    const frame = document.querySelector('iframe.receipt-viewer__frame') as HTMLIFrameElement;
    expect(frame.getAttribute('src')).toBe('http://127.0.0.1:4000/files/receipts/p1/2/THIRD-TRY.PDF');
    expect(frame.getAttribute('sandbox')).toBe('allow-scripts allow-same-origin');
    // one attempt: no receipt history box
    expect(screen.queryByText('سجل الإيصالات')).toBeNull();
  });

  it('lists every attempt when there are several and shows the duplicate warning with the first order only', async () => {
    backend.answers['GET /shop/payment-verification/p1'] = detail('p1', {
      history: [
        { id: 'a1', attempt_number: 1, status: 'rejected', file_url: 'http://127.0.0.1:4000/first.png' },
        { id: 'a2', attempt_number: 2, status: 'under_review', file_url: 'javascript:alert(1)' },
      ],
    });
    await mount();
    fireEvent.click(document.querySelector('[data-payment-id="p1"]')!);
    await flush();
    expect(screen.getByText('سجل الإيصالات')).toBeTruthy();
    await press('#1 · مرفوض');
    // the viewer keeps the active receipt's kind
    expect(document.querySelector('iframe')!.getAttribute('src')).toBe('http://127.0.0.1:4000/first.png');
    await press('#2 · بانتظار المراجعة');
    expect(document.querySelector('iframe')).toBeNull();
    expect(screen.getByText('لا يوجد إيصال للعرض')).toBeTruthy();
    expect(document.querySelector('.receipt-viewer__link')).toBeNull();

    await press('إغلاق');
    fireEvent.click(document.querySelector('[data-payment-id="p2"]')!);
    await flush();
    expect(document.querySelector('img.receipt-viewer__image')!.getAttribute('src')).toBe('http://127.0.0.1:4000/r.png');
    expect(alertText()).toBe('تحذير: إيصال مكرر محتمل — طلب #0987');
  });

  it('rejects with reason and trimmed note, sends no note when blank, and keeps both for the next receipt', async () => {
    await mount();
    fireEvent.click(document.querySelector('[data-payment-id="p1"]')!);
    await flush();
    await press('رفض الإيصال');
    fireEvent.change(document.querySelector('select')!, { target: { value: 'other' } });
    fireEvent.input(document.querySelector('textarea')!, { target: { value: '  see bank  ' } });
    await press('تأكيد الرفض');
    expect(posts()).toEqual([['/shop/payment-verification/p1/reject', { reason: 'other', note: 'see bank' }]]);
    expect(document.querySelector('.receipt-dialog')).toBeNull();
    expect(backend.calls.filter((c) => c.path === '/shop/payment-verification').length).toBe(2);

    fireEvent.click(document.querySelector('[data-payment-id="p2"]')!);
    await flush();
    await press('رفض الإيصال');
    expect((document.querySelector('select') as HTMLSelectElement).value).toBe('other');
    expect((document.querySelector('textarea') as HTMLTextAreaElement).value).toBe('  see bank  ');
    fireEvent.input(document.querySelector('textarea')!, { target: { value: '   ' } });
    await press('تأكيد الرفض');
    expect(posts()[1]).toEqual(['/shop/payment-verification/p2/reject', { reason: 'other' }]);
  });

  it('confirms only after the yes/no question, asks for a new receipt without one, and keeps the dialog on failure', async () => {
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(false);
    await mount();
    fireEvent.click(document.querySelector('[data-payment-id="p1"]')!);
    await flush();
    await press('تأكيد الدفع');
    expect(confirm).toHaveBeenCalledWith('تأكيد استلام الدفع لهذا الطلب؟');
    expect(posts()).toEqual([]);

    backend.answers['POST /shop/payment-verification/p1/verify'] = new Error('HTTP 500 TypeError');
    confirm.mockReturnValue(true);
    await press('تأكيد الدفع');
    expect(posts()).toEqual([['/shop/payment-verification/p1/verify', undefined]]);
    expect(alertText()).toBe('الخدمة غير متاحة مؤقتاً. حاول بعد قليل.');

    await press('طلب إيصال جديد');
    expect(posts()[1]).toEqual(['/shop/payment-verification/p1/request-new-receipt', { reason: 'unreadable_receipt' }]);
    expect(document.querySelector('.receipt-dialog')).toBeNull();
  });

  it('tells the operator when a receipt cannot be loaded, and Close dismisses it', async () => {
    backend.answers['GET /shop/payment-verification/p1'] = new Error('الدفعة غير موجودة');
    await mount();
    fireEvent.click(document.querySelector('[data-payment-id="p1"]')!);
    await flush();
    expect(screen.getByText('تعذر التحميل')).toBeTruthy();
    expect(screen.getByText('الدفعة غير موجودة')).toBeTruthy();
    await press('إغلاق');
    expect(document.querySelector('.receipt-dialog')).toBeNull();
  });

  it.each([['a text', 'ok'], ['a list', []], ['a number', 7], ['null', null]])(
    'shows the failure text in the dialog when the detail is %s, not a record', async (_kind, answer) => {
      backend.answers['GET /shop/payment-verification/p1'] = answer;
      await mount();
      fireEvent.click(document.querySelector('[data-payment-id="p1"]')!);
      await flush();
      expect(document.querySelector('.receipt-dialog .ui-empty')!.textContent).toBe('تعذر التحميل');
      expect(screen.queryByText('جاري التحميل...')).toBeNull();
      await press('إغلاق');
      expect(document.querySelector('.receipt-dialog')).toBeNull();
    });

  it('shows a settled payment as already verified, and opens only openable history rows', async () => {
    backend.answers['GET /shop/payment-verification/p2'] = detail('p2', { payment_status: 'completed' });
    await mount();
    await press('سجل المدفوعات');
    fireEvent.click(document.querySelector('tr[data-payment-id="cash-1"]')!);
    await flush();
    expect(document.querySelector('.receipt-dialog')).toBeNull();
    expect(screen.getAllByText('نقداً')).toHaveLength(1);
    fireEvent.click(document.querySelector('tr[data-payment-id="p2"]')!);
    await flush();
    expect(screen.getByText('تم التحقق من هذا الدفع مسبقاً')).toBeTruthy();
    expect(screen.queryByText('تأكيد الدفع')).toBeNull();
    // opening from the history returns to the receipts tab
    expect(button('إيصالات بانتظار المراجعة').className).toContain('ui-btn--primary');
  });
});
