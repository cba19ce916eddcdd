// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { choosePrinter, type PrinterInfo } from './printer_choice';

const p = (id: string, status: string, isDefault = false, name = id): PrinterInfo => ({
  id, name, status, isDefault, supportsColor: false, supportsDuplex: false, queueCount: 0,
});

describe('choosePrinter', () => {
  const cases: [string, PrinterInfo[], string | null | undefined, ReturnType<typeof choosePrinter>][] = [
    ['no printers', [], undefined, { ok: false, reason: 'none' }],
    ['none online', [p('a', 'offline', true), p('b', 'paused')], undefined, { ok: false, reason: 'not_ready' }],
    ['ready default over first ready', [p('a', 'online'), p('b', 'online', true)], undefined, { ok: true, id: 'b' }],
    ['offline default loses to first ready', [p('a', 'offline', true), p('b', 'busy'), p('c', 'online'), p('d', 'online')], null, { ok: true, id: 'c' }],
    ['requested paused fails although another is ready', [p('a', 'online', true), p('b', 'paused')], 'b', { ok: false, reason: 'not_ready' }],
    ['requested and unlisted goes through unchecked', [p('a', 'online')], 'ghost', { ok: true, id: 'ghost' }],
    ['requested and online', [p('a', 'online', true), p('b', 'online')], 'b', { ok: true, id: 'b' }],
    ['empty request counts as none', [p('a', 'online')], '', { ok: true, id: 'a' }],
    ['status must be exactly online', [p('a', 'Online', true), p('b', 'online')], undefined, { ok: true, id: 'b' }],
    ['an unlisted network path is not ready', [p('a', 'online', true)], '\\\\10.0.0.66\\HP-Finance', { ok: false, reason: 'not_ready' }],
    ['an unlisted network path with slashes is not ready', [p('a', 'online', true)], '//10.0.0.66/HP-Finance', { ok: false, reason: 'not_ready' }],
    ['either slash names a network path', [p('a', 'online', true)], '\\/host/x', { ok: false, reason: 'not_ready' }],
    ['a listed network printer is used', [p('\\\\srv\\Office', 'online')], '\\\\srv\\Office', { ok: true, id: '\\\\srv\\Office' }],
    ['an unlisted local name with a slash inside passes', [p('a', 'online')], 'HP/Finance', { ok: true, id: 'HP/Finance' }],
  ];
  it.each(cases)('%s', (_name, printers, requested, expected) => {
    expect(choosePrinter(printers, requested)).toEqual(expected);
  });
});
