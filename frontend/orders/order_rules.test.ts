import { describe, expect, it } from 'vitest';
import { t as translate } from '../i18n/language';
import type { Order } from '../services/record_types';
import { actionButtonLook, duplexText, firstFileIndex, formatOrderTime, primaryOrderAction } from './order_rules';

const ar = (key: string, values?: Record<string, string | number>) => translate(key, values, 'ar');
const en = (key: string, values?: Record<string, string | number>) => translate(key, values, 'en');
const order = (status: string, payment_status = 'unpaid'): Order => ({ id: 'o1', status, payment_status, created_at: '' });

describe('primaryOrderAction', () => {
  it.each([
    ['ready', 'verified', { kind: 'handover', unpaid: false, label: 'تسليم' }],
    ['ready', 'unpaid', { kind: 'handover', unpaid: true, label: 'دفع وتسليم' }],
    ['awaiting_finishing', 'paid', { kind: 'ready', label: 'جاهز' }],
    ['needs_review', 'paid', { kind: 'retry', label: 'إعادة' }],
    ['failed', 'paid', { kind: 'retry', label: 'إعادة' }],
    ['printing', 'paid', { kind: 'print', label: 'طباعة' }],
    ['queued', 'unpaid', { kind: 'print', label: 'طباعة' }],
    ['on_hold', 'unpaid', { kind: 'print', label: 'طباعة' }],
    ['collected', 'paid', null],
    ['completed', 'paid', null],
    ['cancelled', 'unpaid', null],
  ])('%s / %s', (status, payment, expected) => {
    expect(primaryOrderAction(order(status, payment), ar)).toEqual(expected);
  });
});

describe('actionButtonLook', () => {
  const print = { kind: 'print' as const, label: 'طباعة' };
  it.each([
    ['print with printers', print, 2, false, { text: 'معاينة ثم طباعة', icon: 'printer', variant: 'primary', noPrinter: false }],
    ['print while the count is unknown', print, null, false, { noPrinter: false, variant: 'primary' }],
    ['print without printers', print, 0, false, { text: 'لا توجد طابعة — فتح الطابعات', variant: 'secondary', noPrinter: true }],
    ['retry', { kind: 'retry' as const, label: 'إعادة' }, 1, false, { text: 'معاينة ثم إعادة', variant: 'secondary' }],
    ['paid handover', { kind: 'handover' as const, label: 'تسليم', unpaid: false }, 0, false, { text: 'تسليم', icon: 'package', variant: 'success', noPrinter: false }],
    ['unpaid handover', { kind: 'handover' as const, label: 'دفع وتسليم', unpaid: true }, 0, false, { variant: 'primary' }],
    ['ready while busy', { kind: 'ready' as const, label: 'جاهز' }, 0, true, { text: '...', icon: 'checkCircle' }],
  ])('%s', (_name, action, count, busy, expected) => {
    expect(actionButtonLook(action, count, busy, ar)).toMatchObject(expected);
  });
});

describe('panel details', () => {
  it('opens on the first item with a file address', () => {
    expect(firstFileIndex([{ filename: 'a' }, { file_url: 'http://x/b.pdf' }])).toBe(1);
    expect(firstFileIndex([{ filename: 'a' }])).toBe(0);
    expect(firstFileIndex([])).toBe(0);
  });

  it('words the sides', () => {
    const name = (s: string) => `<${s}>`;
    expect(duplexText(undefined, ar, name)).toBe('لا');
    expect(duplexText('simplex', ar, name)).toBe('لا (<simplex>)');
    expect(duplexText('duplex_long', ar, name)).toBe('نعم (<duplex_long>)');
  });

  it('writes today by the Muscat calendar, whatever the local zone', () => {
    const now = new Date('2026-03-10T19:30:00Z'); // 23:30 on the 10th in Muscat
    expect(formatOrderTime('2026-03-09T21:00:00Z', 'en', en, now)).toBe('Today 1:00 AM');
    expect(formatOrderTime('2026-03-10T20:10:00Z', 'en', en, now)).toBe('3/11/2026 12:10 AM');
    expect(formatOrderTime('2026-03-10T10:00:00Z', 'ar', ar, now)).toMatch(/^اليوم /);
    expect(formatOrderTime(null, 'ar', ar, now)).toBe('—');
  });

  it('makes a formatter once per locale and options, not for every card of a list', () => {
    const now = new Date('2026-03-10T19:30:00Z');
    const Real = Intl.DateTimeFormat;
    let made = 0;
    Intl.DateTimeFormat = class extends Real {
      constructor(...args: ConstructorParameters<typeof Real>) {
        super(...args);
        made += 1;
      }
    } as typeof Intl.DateTimeFormat;
    try {
      for (let day = 1; day <= 30; day++) {
        for (const language of ['ar', 'en'] as const) {
          formatOrderTime(`2026-03-${String(day).padStart(2, '0')}T10:00:00Z`, language, language === 'en' ? en : ar, now);
        }
      }
      // a clock and a date per language, and the calendar day's key
      expect(made).toBeLessThanOrEqual(5);
    } finally {
      Intl.DateTimeFormat = Real;
    }
  });
});
