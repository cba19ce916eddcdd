import { describe, expect, it } from 'vitest';
import { makeEnvelope } from './envelope';
import { completedPayload, failedPayload, jobKey, printFileName, printSettings, syncEntry } from './job_rules';

describe('job rules', () => {
  it.each([
    [{ idempotency_key: 'k1', print_job_id: 7 }, 'k1'],
    [{ idempotency_key: '', print_job_id: 7 }, '7'],
    [{ idempotency_key: null, print_job_id: 'pj-2' }, 'pj-2'],
    [{}, null],
  ])('key of %j is %j', (job, key) => {
    expect(jobKey(job)).toBe(key);
  });

  it('names the file after the job, or the time without one', () => {
    expect(printFileName('pj-1', 5)).toBe('kalvo_pj-1.pdf');
    expect(printFileName(7, 5)).toBe('kalvo_7.pdf');
    expect(printFileName('3f2a.B-9', 5)).toBe('kalvo_3f2a.B-9.pdf');
    expect(printFileName(null, 1700000000000)).toBe('kalvo_1700000000000.pdf');
  });

  // The host turns every character but letters, digits, "-" and "." into "_".
  const stored = (name: string) => name.replace(/[^A-Za-z0-9.-]/gu, '_');
  it('gives ids that the host would store under one name files of their own', () => {
    const ids = ['ord/7', 'ord:7', 'ord_7', 'ord 7', 'ord\\7', 'طلب-7', 'سجل-7', 'ord-7', 'ord_7_', 'pj_1', 'pj_2'];
    const names = ids.map((id) => stored(printFileName(id, 5)));
    expect(new Set(names).size).toBe(ids.length);
    expect(printFileName('ord/7', 5)).toMatch(/^kalvo_ord\/7_[0-9a-f]{16}\.pdf$/);
    // the same id always gets the same name: a reprint replaces its own file
    expect(printFileName('طلب-7', 5)).toBe(printFileName('طلب-7', 9));
  });

  it('passes only copies and sides with their defaults', () => {
    expect(printSettings(undefined)).toEqual({ copies: 1, sides: 'single' });
    expect(printSettings({ copies: null, sides: 'duplex', paper_size: 'A3' })).toEqual({ copies: 1, sides: 'duplex' });
    expect(printSettings({ copies: 3 })).toEqual({ copies: 3, sides: 'single' });
  });

  it.each([0, -5, 10_000, 1_000_000_000, 2_147_483_647, 2.5, Number.POSITIVE_INFINITY, '3', true])('refuses %s copies', (copies) => {
    expect(printSettings({ copies: copies as number }).copies).toBeNull();
  });

  it('reports echo the job and name the requested printer, in key order', () => {
    const job = { print_job_id: 11, order_id: 'o-1', printer_os_name: 'HP' };
    expect(JSON.stringify(completedPayload(job))).toBe('{"print_job_id":11,"order_id":"o-1","pages_printed":null,"printer_os_name":"HP"}');
    expect(completedPayload({ print_job_id: 11, order_id: 'o-1' }).printer_os_name).toBeNull();
    expect(JSON.stringify(failedPayload(job, 'فشلت الطباعة'))).toBe(
      '{"print_job_id":11,"order_id":"o-1","reason_code":"print_error","reason_message":"فشلت الطباعة"}',
    );
  });

  it('maps printers for printer.sync', () => {
    const base = { isDefault: false, supportsColor: true, supportsDuplex: false, queueCount: 0 };
    expect(JSON.stringify(syncEntry({ ...base, id: '', name: 'Office', status: 'paused' }))).toBe(
      '{"os_name":"Office","display_name":"Office","status":"online","capabilities":{"supports_color":true,"supports_duplex":false,"paper_sizes":["A4","A3","A5"]}}',
    );
    expect(syncEntry({ ...base, id: 'p1', name: 'P', status: 'offline' })).toMatchObject({ os_name: 'p1', status: 'offline' });
    expect(syncEntry({ ...base, id: 'p1', name: 'P', status: 'error' }).status).toBe('online');
  });

  it('builds the envelope', () => {
    const env = makeEnvelope('device.heartbeat', { at: 1 }, new Date(Date.UTC(2026, 0, 2, 3, 4, 5, 6)));
    expect(Object.keys(env)).toEqual(['type', 'payload', 'timestamp', 'message_id']);
    expect(env.timestamp).toBe('2026-01-02T03:04:05.006Z');
    expect(env.message_id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(makeEnvelope('x', {}).message_id).not.toBe(env.message_id);
  });
});
