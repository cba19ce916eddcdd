import { act, cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LanguageProvider } from '../i18n/language';

const host = vi.hoisted(() => ({
  inHost: true,
  calls: [] as Array<[string, Record<string, unknown>]>,
  answer: null as unknown,
}));
const toasts = vi.hoisted(() => [] as Array<{ title: string; detail?: string | null; tone: string }>);
vi.mock('../services/host', () => ({
  isInHost: () => host.inHost,
  invokeCommand: async (name: string, args: Record<string, unknown>) => {
    host.calls.push([name, args]);
    if (host.answer instanceof Error) throw host.answer;
    return host.answer;
  },
}));
vi.mock('../services/api_client', () => ({
  asList: (v: unknown) => (Array.isArray(v) ? v : []),
  ApiClient: {
    stats: async () => ({ today_orders: 4, orders_delta_percent: -12, today_revenue_display: '12.500 ر.ع' }),
    orders: async () => Array.from({ length: 55 }, (_, i) => ({ id: `o${i}`, order_number: `#${i}`, status: 'queued',
      payment_status: 'unpaid', created_at: '2026-03-01T09:05:07Z', customer_name: i === 0 ? '=HYPERLINK("x")' : 'Sara' })),
    payments: async () => [],
  },
}));
vi.mock('../services/session', () => ({ useAuth: () => ({ token: 'tok', me: { store: { name: 'مكتبة النور' } } }) }));
vi.mock('../ui/toast', () => ({ useToast: () => ({ push: (t: (typeof toasts)[number]) => toasts.push(t) }) }));

import { ReportsPage } from './reports_page';

const flush = () => act(async () => {
  for (let i = 0; i < 6; i++) await Promise.resolve();
});
const exportButton = (kind: string) => document.querySelector(`[data-export="${kind}"]`) as HTMLButtonElement;

beforeEach(() => {
  Object.assign(host, { inHost: true, calls: [], answer: null });
  toasts.length = 0;
});
afterEach(cleanup);

const mount = async () => {
  render(<LanguageProvider><ReportsPage /></LanguageProvider>);
  await flush();
};

describe('ReportsPage', () => {
  it('shows 40 of 55 active orders, counts them all, and the falling delta', async () => {
    await mount();
    const card = document.querySelector('[data-table="orders"]')!;
    expect(card.querySelectorAll('tbody tr')).toHaveLength(40);
    expect(card.querySelector('.ui-badge')!.textContent).toBe('55');
    expect(screen.getByText('لا مدفوعات')).toBeTruthy();
    const hint = screen.getByText('12% عن أمس').closest('.stat-card__hint')!;
    expect(hint.textContent).toBe('↓12% عن أمس');
    expect(hint.className).not.toContain('positive');
  });

  it('saves all rows through the save dialog, and a cancelled dialog gives no toast', async () => {
    await mount();
    fireEvent.click(exportButton('excel'));
    await flush();
    expect(toasts).toEqual([]);
    expect(exportButton('excel').disabled).toBe(false);
    const [name, args] = host.calls[0];
    expect(name).toBe('save_export_file');
    expect(args.filterName).toBe('Excel CSV');
    expect(args.extensions).toEqual(['csv']);
    expect(args.defaultName).toMatch(/^تقرير-المكتبة-\d{8}-\d{4}\.csv$/);
    const text = String(args.contents);
    expect(text.split('\r\n').filter((l) => l.startsWith('#'))).toHaveLength(55);
    expect(text).toContain('#0,"\'=HYPERLINK(""x"")",');
    expect(text.endsWith('\r\nالمدفوعات\r\nالطلب,العميل,المبلغ,الحالة,الطريقة,التاريخ\r\n')).toBe(true);

    host.answer = '/home/op/report.csv';
    fireEvent.click(exportButton('excel'));
    await flush();
    expect(toasts.map((t) => [t.title, t.tone])).toEqual([['تم حفظ ملف Excel', 'success']]);
  });

  it('opens the printable report through the host and reports a refused command', async () => {
    await mount();
    host.answer = '/data/nadr-report-1.html';
    fireEvent.click(exportButton('pdf'));
    await flush();
    expect(host.calls[0][0]).toBe('open_html_report');
    const html = String(host.calls[0][1].contents);
    expect(html.split('\n')).toHaveLength(22);
    expect(html).toContain('<p class="meta"><bdi>مكتبة النور</bdi> · <bdi>');
    expect(html).toContain('=HYPERLINK(&quot;x&quot;)');
    expect(toasts.at(-1)).toMatchObject({ title: 'تم فتح التقرير', detail: 'استخدم طباعة / حفظ PDF من نافذة المتصفح', tone: 'success' });

    host.answer = new Error('تعذر كتابة التقرير: Permission denied');
    fireEvent.click(exportButton('pdf'));
    await flush();
    expect(toasts.at(-1)).toMatchObject({ title: 'فشل تصدير PDF', detail: 'تعذر كتابة التقرير: Permission denied', tone: 'danger' });
    expect(exportButton('pdf').disabled).toBe(false);
  });

  it('outside the host falls back to a download when no window opens', async () => {
    host.inHost = false;
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    const created: Blob[] = [];
    URL.createObjectURL = vi.fn((blob: Blob) => {
      created.push(blob);
      return `blob:${created.length}`;
    }) as typeof URL.createObjectURL;
    URL.revokeObjectURL = vi.fn();
    const clicks: string[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicks.push(this.download);
    });
    await mount();
    fireEvent.click(exportButton('pdf'));
    await flush();
    expect(open).toHaveBeenCalledWith('blob:1', '_blank');
    expect(clicks[0]).toMatch(/^تقرير تشغيل المكتبة-\d{8}-\d{4}\.html$/);
    expect(created.map((b) => b.type)).toEqual(['text/html;charset=utf-8', 'text/html;charset=utf-8']);
    expect(toasts.at(-1)).toMatchObject({ title: 'تم حفظ ملف التقرير', tone: 'success' });
    vi.restoreAllMocks();
  });
});
