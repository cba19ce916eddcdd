import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { LedgerEntry } from './job_ledger';

// The host's ledger file: what the last write left, read back at the next start.
const disk = vi.hoisted(() => ({
  text: null as string | null,
  inHost: true,
  refuseWrite: false,
  refuseRead: false,
  writes: 0,
  gate: null as Promise<void> | null,
}));
vi.mock('../services/host', () => ({
  isInHost: () => disk.inHost,
  invokeCommand: async (cmd: string, args: Record<string, unknown>) => {
    if (cmd === 'read_job_ledger') {
      if (disk.refuseRead) throw 'تعذر قراءة سجل الطباعة: not a readable file';
      return disk.text;
    }
    if (cmd === 'write_job_ledger') {
      disk.writes += 1;
      if (disk.gate) await disk.gate;
      if (disk.refuseWrite) throw 'تعذر حفظ سجل الطباعة: No space left on device (os error 28)';
      disk.text = String(args.contents);
      return null;
    }
    throw new Error(`unexpected ${cmd}`);
  },
}));

const LEGACY = 'nadr.printJobs';
const DAY = 24 * 60 * 60 * 1000;
const NOW = 1_800_000_000_000;
let ledger: typeof import('./job_ledger');
let troubles = 0;
const onTrouble = () => troubles++;

const entry = (key: string, at: number, phase: LedgerEntry['phase'] = 'completed', pairing: string | null = 'P'): LedgerEntry => ({
  key, pairing, print_job_id: key, order_id: 'o', printer_os_name: null, phase, reason: null, reported: true, at,
});
const onDisk = () => (JSON.parse(disk.text ?? '[]') as LedgerEntry[]);
const restart = async () => {
  vi.resetModules();
  ledger = await import('./job_ledger');
};

beforeEach(async () => {
  Object.assign(disk, { text: null, inHost: true, refuseWrite: false, refuseRead: false, writes: 0, gate: null });
  localStorage.clear();
  troubles = 0;
  window.removeEventListener('nadr:print-ledger-memory-only', onTrouble);
  window.addEventListener('nadr:print-ledger-memory-only', onTrouble);
  await restart();
});

describe('job ledger', () => {
  it('keeps the newest entries by count alone, whatever their dates, and skips what it cannot read', async () => {
    const max = ledger.LEDGER_MAX_ENTRIES;
    // dated far behind, far ahead and at the epoch: a clock that moved says nothing of them
    const dated = [NOW - 30 * DAY, NOW + 30 * DAY, 0];
    const many = Array.from({ length: max + 2 }, (_, i) => entry(`k${i}`, dated[i % 3]));
    disk.text = JSON.stringify([{ key: 'broken' }, 7, ...many]);
    await ledger.openLedger('P', 'cut off');
    const kept = ledger.ledgerEntries('P').map((e) => e.key);
    expect(kept).toHaveLength(max);
    expect(kept[0]).toBe('k2');
    expect(kept.at(-1)).toBe(`k${max + 1}`);
    expect(onDisk().map((e) => e.key)).toEqual(kept);
  });

  it.each([['not JSON', '{'], ['not a list', '{"a":1}']])('starts empty on a file that is %s', async (_name, text) => {
    disk.text = text;
    await ledger.openLedger('P', 'cut off');
    expect(ledger.ledgerEntries('P')).toEqual([]);
    expect(troubles).toBe(0);
  });

  it('turns a job left at the printer into an unreported failure that holds its key, on disk before it opens', async () => {
    disk.text = JSON.stringify([entry('k', NOW - 5000, 'printing')]);
    await ledger.openLedger('P', 'cut off');
    const settled = { phase: 'failed', reason: 'cut off', reported: false };
    expect(ledger.ledgerEntry('P', 'k')).toMatchObject(settled);
    expect(onDisk()).toEqual([expect.objectContaining({ key: 'k', ...settled })]);
  });

  it('takes in once what the page storage of an earlier version held, for the pairing in use', async () => {
    localStorage.setItem(LEGACY, JSON.stringify([
      { ...entry('old', NOW), pairing: undefined },
      { ...entry('both', NOW, 'printing'), pairing: undefined },
    ]));
    disk.text = JSON.stringify([entry('both', NOW, 'completed', 'P'), entry('other', NOW, 'completed', 'Q')]);
    await ledger.openLedger('P', 'cut off');
    expect(ledger.ledgerEntries('P').map((e) => [e.key, e.phase])).toEqual([['old', 'completed'], ['both', 'completed']]);
    expect(ledger.ledgerEntries('Q').map((e) => e.key)).toEqual(['other']);
    expect(onDisk()).toHaveLength(3);
    expect(localStorage.getItem(LEGACY)).toBeNull();
  });

  it('keeps the page storage of an earlier version while the file cannot be written', async () => {
    localStorage.setItem(LEGACY, JSON.stringify([{ ...entry('old', NOW), pairing: undefined }]));
    disk.refuseWrite = true;
    await ledger.openLedger('P', 'cut off');
    expect(ledger.ledgerEntry('P', 'old')?.phase).toBe('completed');
    expect(localStorage.getItem(LEGACY)).not.toBeNull();
  });

  it('holds its entries for the run when the file refuses writes, and says so once', async () => {
    await ledger.openLedger('P', 'cut off');
    disk.refuseWrite = true;
    expect(await ledger.recordJob('P', 'k', { print_job_id: 1, order_id: 2 }, 'printing', null, NOW)).toBe(false);
    expect(await ledger.recordJob('P', 'k', { print_job_id: 1, order_id: 2 }, 'completed', null, NOW)).toBe(false);
    expect(ledger.ledgerEntry('P', 'k')?.phase).toBe('completed');
    expect(troubles).toBe(1);
    expect(ledger.ledgerTroubled()).toBe(true);
    disk.refuseWrite = false;
    expect(await ledger.recordJob('P', 'k2', { print_job_id: 3, order_id: 4 }, 'completed', null, NOW)).toBe(true);
    expect(onDisk().map((e) => e.key)).toEqual(['k', 'k2']);
  });

  it('leaves a file it cannot read alone, holds the run in memory and says so', async () => {
    disk.text = 'what an operator may want to look at';
    disk.refuseRead = true;
    await ledger.openLedger('P', 'cut off');
    expect(await ledger.recordJob('P', 'k', { print_job_id: 1, order_id: 2 }, 'completed', null, NOW)).toBe(false);
    expect(ledger.ledgerEntry('P', 'k')?.phase).toBe('completed');
    expect(disk.text).toBe('what an operator may want to look at');
    expect(disk.writes).toBe(0);
    expect(troubles).toBe(1);
  });

  it('writes one change at a time and carries the changes made meanwhile in one more write', async () => {
    await ledger.openLedger('P', 'cut off');
    disk.writes = 0;
    let release!: () => void;
    disk.gate = new Promise((r) => (release = r));
    const first = ledger.recordJob('P', 'a', { print_job_id: 'a' }, 'printing', null, NOW);
    await vi.waitFor(() => expect(disk.writes).toBe(1));
    const later = ['b', 'c', 'd'].map((k) => ledger.recordJob('P', k, { print_job_id: k }, 'printing', null, NOW));
    expect(disk.writes).toBe(1);
    disk.gate = null;
    release();
    expect(await Promise.all([first, ...later])).toEqual([true, true, true, true]);
    expect(disk.writes).toBe(2);
    expect(onDisk().map((e) => e.key)).toEqual(['a', 'b', 'c', 'd']);
  });

  it('outside the host lives in memory and says nothing', async () => {
    disk.inHost = false;
    await ledger.openLedger('P', 'cut off');
    expect(await ledger.recordJob('P', 'k', { print_job_id: 1 }, 'completed', null, NOW)).toBe(false);
    expect(ledger.ledgerEntry('P', 'k')?.phase).toBe('completed');
    expect([disk.writes, troubles]).toEqual([0, 0]);
  });
});
