import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { LedgerEntry } from './job_ledger';

const KEY = 'nadr.printJobs';
const NOW = 1_800_000_000_000;
let ledger: typeof import('./job_ledger');

const entry = (key: string, at: number, phase: LedgerEntry['phase'] = 'completed'): LedgerEntry => ({
  key, print_job_id: key, order_id: 'o', printer_os_name: null, phase, reason: null, reported: true, at,
});
const stored = () => (JSON.parse(localStorage.getItem(KEY) ?? '[]') as LedgerEntry[]).map((e) => e.key);

beforeEach(async () => {
  localStorage.clear();
  vi.resetModules();
  ledger = await import('./job_ledger');
});

describe('job ledger', () => {
  it('keeps the newest entries within its count and age, and skips what it cannot read', () => {
    const { LEDGER_MAX_AGE_MS: age, LEDGER_MAX_ENTRIES: max } = ledger;
    const many = Array.from({ length: max + 2 }, (_, i) => entry(`k${i}`, NOW - 1000 + i));
    localStorage.setItem(KEY, JSON.stringify([entry('old', NOW - age - 1), { key: 'broken' }, 7, ...many.reverse()]));
    const kept = ledger.openLedger(NOW, 'cut off').map((e) => e.key);
    expect(kept).toHaveLength(max);
    expect(kept[0]).toBe('k2');
    expect(kept.at(-1)).toBe(`k${max + 1}`);
    expect(stored()).toEqual(kept);
  });

  it.each([['not JSON', '{'], ['not a list', '{"a":1}']])('starts empty on a store that is %s', (_name, text) => {
    localStorage.setItem(KEY, text);
    expect(ledger.openLedger(NOW, 'cut off')).toEqual([]);
  });

  it('turns a job left at the printer into an unreported failure that still holds its key', () => {
    localStorage.setItem(KEY, JSON.stringify([entry('k', NOW - 5000, 'printing')]));
    expect(ledger.openLedger(NOW, 'cut off')).toEqual([{ ...entry('k', NOW, 'failed'), reason: 'cut off', reported: false }]);
    expect(ledger.ledgerEntry('k')?.phase).toBe('failed');
  });

  it('holds its entries for the run when the store refuses to write', () => {
    ledger.openLedger(NOW, 'cut off');
    const setItem = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('QuotaExceededError');
    });
    try {
      ledger.recordJob('k', { print_job_id: 1, order_id: 2 }, 'completed', null, NOW);
      expect(ledger.ledgerEntry('k')?.phase).toBe('completed');
    } finally {
      setItem.mockRestore();
    }
  });
});
