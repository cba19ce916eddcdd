import { describe, expect, it } from 'vitest';
import {
  baisaText, dateTimeText, finishingName, finishingNames, isPaid, isTodayInMuscat, localizeMoney, orderLabel,
  orderStatusLabel, orderStatusTone, orderTotalText, paymentMethodLabel, paymentStatusTone, printerStatusTone,
  retentionLabel, timeText, weekdayName,
} from './display_texts';

describe('labels and tones', () => {
  it.each<[string | null | undefined, string, string]>([
    ['ready', 'جاهز للاستلام', 'Ready for Pickup'],
    ['READY', 'جاهز للاستلام', 'Ready for Pickup'],
    ['on_hold', 'on_hold', 'on_hold'],
    ['constructor', 'constructor', 'constructor'],
    ['', '—', '—'],
    [null, '—', '—'],
  ])('orderStatusLabel %s', (code, arabic, english) => {
    expect(orderStatusLabel(code)).toBe(arabic);
    expect(orderStatusLabel(code, 'en')).toBe(english);
  });

  it('looks other tables up the same way', () => {
    expect(paymentMethodLabel('bank_transfer')).toBe('تحويل بنكي / محفظة');
    expect(retentionLabel('thirty_days', 'en')).toBe('30 Days');
    expect(weekdayName(0)).toBe('السبت');
    expect(weekdayName(6, 'en')).toBe('Friday');
    expect(weekdayName(7)).toBe('—');
    expect(weekdayName(-1)).toBe('—');
  });

  it.each<[string, string, string, string]>([
    ['refunded', 'neutral', 'failed', 'danger'],
    ['verified', 'success', 'printing', 'info'],
    ['whatever', 'neutral', 'whatever', 'neutral'],
  ])('payment %s is %s; order %s is %s', (payment, paymentTone, order, orderTone) => {
    expect(paymentStatusTone(payment)).toBe(paymentTone);
    expect(orderStatusTone(order)).toBe(orderTone);
  });

  it('counts only the four paid statuses as paid', () => {
    expect(['paid', 'completed', 'succeeded', 'verified', 'pending', 'refunded', null].map(isPaid)).toEqual([
      true, true, true, true, false, false, false,
    ]);
    expect(printerStatusTone('busy')).toBe('warning');
  });

  it('translates trimmed finishing names to English only', () => {
    expect(finishingName('  تجليد ', 'en')).toBe('Binding');
    expect(finishingName('  تجليد ', 'ar')).toBe('  تجليد ');
    expect(finishingName('طي', 'en')).toBe('طي');
    expect(finishingName(null)).toBe('—');
    expect(finishingNames(['تدبيس', 'قص'], 'en')).toBe('Stapling, Cutting');
    expect(finishingNames(['تدبيس', 'قص'], 'ar')).toBe('تدبيس، قص');
  });
});

describe('money and numbers', () => {
  it('replaces every currency sign in English only', () => {
    expect(localizeMoney('1.500 ر.ع (0.500 ر.ع)', 'en')).toBe('1.500 OMR (0.500 OMR)');
    expect(localizeMoney('1.500 ر.ع', 'ar')).toBe('1.500 ر.ع');
    expect(localizeMoney('')).toBe('—');
  });

  it.each<[object, string]>([
    [{ total_display: '2.000 ر.ع', total_baisa: 5 }, '2.000 OMR'],
    [{ total_baisa: 0 }, '0.000 OMR'],
    [{ total_display: '', total_baisa: 1234 }, '1.234 OMR'],
    [{ total_display: '   ', total: 500 }, '0.500 OMR'],
    [{ total_display: null, total_baisa: null, total: 77 }, '0.077 OMR'],
    [{}, '—'],
  ])('orderTotalText %j', (order, expected) => {
    expect(orderTotalText(order, 'OMR', 'en')).toBe(expected);
  });

  it('writes baisa with three decimals and no grouping', () => {
    expect(baisaText(1234, 'ر.ع')).toBe('1.234 ر.ع');
    expect(baisaText(1234567, 'OMR')).toBe('1234.567 OMR');
  });

  it.each<[object, string]>([
    [{ id: 'abcdef123456', order_number: '#77' }, '#77'],
    [{ id: 'abcdef123456', order_number: '77' }, '#77'],
    [{ id: 'abcdef123456', order_number: '', display_number: 'D-5' }, '#D-5'],
    [{ id: 'abcdef123456' }, '#abcdef12'],
  ])('orderLabel %j', (order, expected) => {
    expect(orderLabel(order as Parameters<typeof orderLabel>[0])).toBe(expected);
  });
});

describe('times in Muscat', () => {
  it('never throws or shows NaN for an absent or unreadable time', () => {
    for (const bad of [null, undefined, '', 'yesterday-ish', Number.NaN]) {
      expect(dateTimeText(bad)).toBe('—');
      expect(timeText(bad, 'en')).toBe('—');
      expect(isTodayInMuscat(bad)).toBe(false);
    }
  });

  it('shows the clock of Muscat, four hours ahead of UTC', () => {
    expect(timeText('2026-03-01T20:30:00Z', 'en')).toMatch(/12:30/);
    // 20:30 UTC on 1 March is already 2 March in Muscat.
    expect(dateTimeText('2026-03-01T20:30:00Z', 'en')).toMatch(/^(3\/2|2\/3|02\/03)\/(20)?26, 12:30/);
  });

  it('tells today by the calendar of Muscat', () => {
    const now = new Date('2026-03-01T21:00:00Z'); // already 2 March in Muscat
    expect(isTodayInMuscat('2026-03-01T20:30:00Z', now)).toBe(true);
    expect(isTodayInMuscat('2026-03-01T19:30:00Z', now)).toBe(false);
  });
});
