// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { translator } from '../i18n/language';
import type { PrinterInfo } from '../print_agent/agent';
import { isPrinterReady, printerBadges, printerList, testButtonLabel } from './printers_rules';

const p = (extra: Partial<PrinterInfo> = {}): PrinterInfo => ({
  id: 'p1', name: 'Laser', status: 'online', isDefault: false, supportsColor: false, supportsDuplex: false, queueCount: 0, ...extra,
});

describe('printer readiness and badges', () => {
  it.each([
    ['online', true, 'متصلة', 'success'],
    ['Online', false, 'متصلة', 'success'],
    ['offline', false, 'غير متصلة', 'danger'],
    ['error', false, 'خطأ', 'danger'],
    ['busy', false, 'مشغولة', 'warning'],
    ['paused', false, 'موقوفة', 'warning'],
    ['jammed', false, 'jammed', 'neutral'],
  ])('%s: ready %s, badge %s (%s)', (status, ready, label, tone) => {
    const printer = p({ status });
    expect(isPrinterReady(printer)).toBe(ready);
    expect(printerBadges(printer, translator('ar'), 'ar')[0]).toEqual({ text: label, tone });
  });

  it.each([
    [{}, ['Online', 'Black & White']],
    [{ supportsColor: true }, ['Online', 'Color']],
    [{ isDefault: true, supportsDuplex: true }, ['Online', 'Default', 'Black & White', 'Duplex']],
  ])('flags %j give %j', (flags, texts) => {
    expect(printerBadges(p(flags), translator('en'), 'en').map((b) => b.text)).toEqual(texts);
  });

  it.each([
    [p(), null, 'Test print'],
    [p(), 'p1', 'Sending...'],
    [p(), 'other', 'Test print'],
    [p({ status: 'busy' }), null, 'Unavailable for test'],
  ] as const)('button of %j while %s runs reads %s', (printer, testing, label) => {
    expect(testButtonLabel(printer, testing, translator('en'))).toBe(label);
  });

  it.each([
    [null, 0], [{ printers: [p()] }, 0], ['online', 0], [[p(), null, 'x', p({ id: 'p2' })], 2],
  ])('an answer %j lists %i printers', (answer, count) => {
    expect(printerList(answer)).toHaveLength(count);
  });
});
