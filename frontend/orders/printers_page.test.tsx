import { act, cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LanguageProvider } from '../i18n/language';
import type { PrinterInfo } from '../print_agent/agent';

interface Pending { resolve: (v?: unknown) => void; reject: (e: unknown) => void }
const agent = vi.hoisted(() => ({ lists: [] as Pending[], tests: [] as { id: string; gate: Pending }[] }));
const toasts = vi.hoisted(() => [] as Record<string, unknown>[]);
vi.mock('../print_agent/agent', () => ({
  listPrinters: () => new Promise((resolve, reject) => agent.lists.push({ resolve, reject })),
  testPrint: (id: string) => new Promise((resolve, reject) => agent.tests.push({ id, gate: { resolve, reject } })),
}));
vi.mock('../ui/toast', () => ({ useToast: () => ({ push: (t: Record<string, unknown>) => toasts.push(t) }) }));

import { PrintersPage } from './printers_page';

const p = (id: string, extra: Partial<PrinterInfo> = {}): PrinterInfo => ({
  id, name: `Printer ${id}`, status: 'online', isDefault: false, supportsColor: false, supportsDuplex: false, queueCount: 0, ...extra,
});
const list = (i: number, value: unknown) => act(async () => agent.lists[i].resolve(value));
const testButton = (id: string) => document.querySelector<HTMLButtonElement>(`[data-printer-id="${id}"] .printer-card__test`)!;
const refresh = () => screen.getByText('تحديث').closest('button')!;

beforeEach(() => {
  Object.assign(agent, { lists: [], tests: [] });
  toasts.length = 0;
});
afterEach(cleanup);

const mount = () => render(<LanguageProvider><PrintersPage /></LanguageProvider>);

describe('PrintersPage', () => {
  it('lists the printers with their state; an offline one gets the hint and no test', async () => {
    mount();
    expect(screen.getByText('جاري اكتشاف الطابعات...')).toBeTruthy();
    // the number of printers in the list: none yet
    expect(document.querySelector('.ui-stat-chip__value')!.textContent).toBe('0');
    await list(0, [p('a', { isDefault: true }), p('b', { status: 'offline', queueCount: 3 })]);
    expect(document.querySelector('.ui-stat-chip__value')!.textContent).toBe('2');
    expect(testButton('a').disabled).toBe(false);
    expect(testButton('b').disabled).toBe(true);
    expect(testButton('b').textContent).toBe('غير متاحة للاختبار');
    expect(testButton('b').title).toBe('الطابعة غير جاهزة أو غير متصلة. تحقق منها في Windows ثم أعد المحاولة.');
    expect(screen.getByText('طابور: 3')).toBeTruthy();
    expect(document.querySelectorAll('.printer-card__hint')).toHaveLength(1);
  });

  it('runs one test at a time, naming the printer in the toast', async () => {
    mount();
    await list(0, [p('a'), p('b')]);
    fireEvent.click(testButton('a'));
    expect(testButton('a').textContent).toBe('جاري الإرسال...');
    expect([testButton('a').disabled, testButton('b').disabled, refresh().disabled]).toEqual([true, true, true]);
    fireEvent.click(testButton('b'));
    expect(agent.tests.map((x) => x.id)).toEqual(['a']);
    await act(async () => agent.tests[0].gate.resolve());
    expect(toasts).toEqual([{ title: 'تم إرسال صفحة اختبار إلى Printer a', tone: 'success', osNotify: false }]);
    fireEvent.click(testButton('b'));
    await act(async () => agent.tests[1].gate.reject(new Error('')));
    expect(toasts.at(-1)).toEqual({ title: 'فشلت طباعة الاختبار', tone: 'danger', osNotify: false });
    expect(agent.lists).toHaveLength(1);
  });

  it.each([[{ printers: [] }], ['online'], [null]])('an answer %j that is no list shows the empty state', async (answer) => {
    mount();
    await list(0, answer);
    expect(screen.getByText('لا توجد طابعات')).toBeTruthy();
  });

  it('a failed refresh after a good load shows the error and a zero count; refresh again recovers', async () => {
    mount();
    await list(0, [p('a')]);
    fireEvent.click(refresh());
    // during the refresh, the count of the list shown before
    expect(document.querySelector('.ui-stat-chip__value')!.textContent).toBe('1');
    await act(async () => agent.lists[1].reject(new Error('تعذر قراءة قائمة الطابعات')));
    expect(screen.getByText('تعذر الاتصال بعامل الطباعة')).toBeTruthy();
    expect(screen.getByText('تعذر قراءة قائمة الطابعات')).toBeTruthy();
    expect(document.querySelector('.ui-stat-chip__value')!.textContent).toBe('0');
    fireEvent.click(refresh());
    await list(2, [p('a')]);
    expect(testButton('a')).toBeTruthy();
  });
});
