import { beforeEach, describe, expect, it, vi } from 'vitest';

const host = vi.hoisted(() => ({
  inHost: true,
  commands: [] as { cmd: string; args: Record<string, unknown> }[],
  printers: [] as unknown[],
  fetched: [] as { url: string; init: Record<string, unknown> }[],
  status: 200,
  body: new Uint8Array([37, 80, 68, 70, 0, 255]),
  printError: null as string | null,
  gate: null as Promise<void> | null,
  hang: false,
  contentType: null as string | null,
  // the host's ledger file, which outlives every restart of the page
  ledger: null as string | null,
  ledgerRefused: false,
  // holds the answers of ledger writes (each is on the disk when it is called)
  ledgerGate: null as Promise<void> | null,
  // what the ledger file said of each job when its print command ran
  atPrint: [] as (string | undefined)[],
  endless: null as ReadableStream<Uint8Array> | null,
  // the pieces posted to each upload, by token
  uploads: new Map<string, Uint8Array[]>(),
  uploadRefused: false,
}));
const ledgerPhase = (jobId: unknown) =>
  (JSON.parse(host.ledger ?? '[]') as { print_job_id: unknown; phase: string }[]).find((e) => e.print_job_id === jobId)?.phase;
const sent = vi.hoisted(() => [] as { type: string; payload: Record<string, unknown>; onDisk?: string }[]);
const link = vi.hoisted(() => ({ connected: true }));
const outcomesOnDisk = vi.hoisted(() => [] as (string | undefined)[]);

vi.mock('../services/host', () => ({
  isInHost: () => host.inHost,
  invokeCommand: async (cmd: string, args: Record<string, unknown>) => {
    host.commands.push({ cmd, args });
    if (cmd === 'list_printers') return host.printers;
    if (cmd === 'write_temp_file') return `/data/print-jobs/${args.fileName}`;
    if (cmd === 'read_job_ledger') return host.ledger;
    if (cmd === 'write_job_ledger') {
      if (host.ledgerRefused) throw 'تعذر حفظ سجل الطباعة: No space left on device (os error 28)';
      host.ledger = String(args.contents);
      if (host.ledgerGate) await host.ledgerGate;
      return null;
    }
    if (cmd === 'print_document') {
      host.atPrint.push(ledgerPhase(String(args.filePath).match(/kalvo_(.*)\.pdf$/)?.[1]));
      if (host.gate) await host.gate;
      if (host.printError !== null) throw host.printError;
    }
    return null;
  },
  uploadPiece: async (piece: Uint8Array, into?: string) => {
    if (host.uploadRefused) throw new Error('the host refused the bytes');
    const token = into ?? `upload-${host.uploads.size + 1}`;
    host.uploads.set(token, [...(host.uploads.get(token) ?? []), piece]);
    return token;
  },
  storedUpload: (token: string) => ({ $kalvoUpload: token }),
  hostFetch: async (url: string, init: Record<string, unknown>) => {
    host.fetched.push({ url, init });
    if (host.hang) {
      const signal = init.signal as AbortSignal;
      await new Promise((_, reject) => signal.addEventListener('abort', () => reject(new Error('Request cancelled'))));
    }
    const headers = new Headers(host.contentType ? { 'content-type': host.contentType } : {});
    return new Response(host.endless ?? host.body.slice(), { status: host.status, headers });
  },
}));
vi.mock('../services/error_texts', () => ({
  errorText: (err: unknown, fallback: string) => {
    const text = typeof err === 'string' ? err : err instanceof Error ? err.message : '';
    return text.trim() ? text : fallback;
  },
}));
vi.mock('./channel_socket', () => ({
  sendChannelMessage: (type: string, payload: Record<string, unknown>) => {
    if (!link.connected) return false;
    sent.push({ type, payload });
    // what the ledger file said of the job when its report went out
    outcomesOnDisk.push(ledgerPhase(payload.print_job_id));
    return true;
  },
}));

import { BODY_PIECE_BYTES, HOST_STORE_LIMIT_BYTES } from '../services/bounded_body';
import { DOWNLOAD_TIMEOUT_MS } from './agent';

// A fresh page: the agent's modules loaded anew over the same storage.
let agent: typeof import('./agent');
const restart = async () => {
  vi.resetModules();
  agent = await import('./agent');
};
const handlePrintDispatch: typeof agent.handlePrintDispatch = (...args) => agent.handlePrintDispatch(...args);
const listPrinters = () => agent.listPrinters();
const testPrint = (id: string) => agent.testPrint(id);
const keysHeld = () => agent.handledPrintKeys.size;
const printed = () => host.commands.filter((c) => c.cmd === 'print_document').length;

const online = { id: 'HP', name: 'HP', status: 'online', isDefault: true, supportsColor: true, supportsDuplex: true, queueCount: 0 };
const job = { print_job_id: 'pj-1', idempotency_key: 'key-1', order_id: 'o-1', document_url: 'http://127.0.0.1:4000/doc.pdf' };

const PDF = new Uint8Array([37, 80, 68, 70, 0, 255]);

beforeEach(async () => {
  Object.assign(host, { inHost: true, commands: [], printers: [online], fetched: [], status: 200, body: PDF, printError: null, gate: null, hang: false, contentType: null, ledger: null, ledgerRefused: false, ledgerGate: null, atPrint: [], endless: null, uploads: new Map(), uploadRefused: false });
  sent.length = 0;
  outcomesOnDisk.length = 0;
  link.connected = true;
  localStorage.clear();
  await restart();
});

describe('handlePrintDispatch', () => {
  it('downloads, stores in binary, prints and reports once', async () => {
    expect(await handlePrintDispatch({ ...job, settings: { copies: 2, orientation: 'landscape' } })).toBe(true);
    expect(host.fetched).toEqual([{ url: job.document_url, init: expect.not.objectContaining({ headers: expect.anything() }) }]);
    expect(host.fetched[0].init.priority).toBe('low');
    const store = host.commands.find((c) => c.cmd === 'write_temp_file')!;
    expect(store.args.fileName).toBe('kalvo_pj-1.pdf');
    // the bytes went ahead in binary, as one upload that the store command names
    expect(store.args.bytes).toEqual({ $kalvoUpload: 'upload-1' });
    expect(host.uploads.get('upload-1')!.map((piece) => Array.from(piece))).toEqual([Array.from(host.body)]);
    expect(host.commands.find((c) => c.cmd === 'print_document')!.args).toEqual({
      filePath: '/data/print-jobs/kalvo_pj-1.pdf', printerId: 'HP', copies: 2, sides: 'single',
    });
    expect(sent).toEqual([{ type: 'print.completed', payload: { print_job_id: 'pj-1', order_id: 'o-1', pages_printed: null, printer_os_name: null } }]);
    // dispatched again: its report did not arrive, so it is answered again, not printed
    expect(await handlePrintDispatch(job)).toBe(false);
    expect(sent.map((m) => m.type)).toEqual(['print.completed', 'print.completed']);
    expect(sent[1]).toEqual(sent[0]);
    expect(printed()).toBe(1);
  });

  it('drops a repeat of the key while the first is still printing', async () => {
    let release!: () => void;
    host.gate = new Promise((r) => (release = r));
    const first = handlePrintDispatch(job);
    expect(await handlePrintDispatch({ ...job, print_job_id: 'pj-other' })).toBe(false);
    release();
    expect(await first).toBe(true);
    expect(host.commands.filter((c) => c.cmd === 'print_document')).toHaveLength(1);
  });

  it('frees the key of a failed job and reports the failure', async () => {
    const onPrintFailed = vi.fn();
    host.printError = 'فشل العامل';
    expect(await handlePrintDispatch(job, { onPrintFailed })).toBe(false);
    expect(sent[0]).toEqual({ type: 'print.failed', payload: { print_job_id: 'pj-1', order_id: 'o-1', reason_code: 'print_error', reason_message: 'فشل العامل' } });
    expect(onPrintFailed).toHaveBeenCalledWith('فشل العامل');
    host.printError = null;
    expect(await handlePrintDispatch(job)).toBe(true);
  });

  it.each([
    ['a failed download status', () => (host.status = 404), 'تعذر تحميل الملف (404)'],
    ['a paused requested printer', () => (host.printers = [online, { ...online, id: 'P2', status: 'paused' }]), 'الطابعة المحددة غير جاهزة أو غير متصلة. اختر طابعة أخرى من إعدادات Windows.', 'P2'],
    ['no printers', () => (host.printers = []), 'لا توجد طابعة متاحة على هذا الجهاز'],
    ['outside the host', () => (host.inHost = false), 'الطباعة متاحة في تطبيق سطح المكتب فقط'],
    ['a failure without text', () => (host.printError = ''), 'فشلت الطباعة. تحقق من الطابعة وأعد المحاولة.'],
  ])('%s fails with its text', async (_name, arrange, text, printer?: string) => {
    arrange();
    expect(await handlePrintDispatch({ ...job, printer_os_name: printer })).toBe(false);
    expect(sent).toEqual([{ type: 'print.failed', payload: expect.objectContaining({ reason_message: text }) }]);

    expect(keysHeld()).toBe(0);
  });

  const EMPTY = 'وصل ملف الطباعة فارغاً، فلم يُطبع.';
  const PAGE = 'وصلت صفحة ويب بدلاً من ملف الطباعة، فلم يُطبع.';
  const text = (t: string) => new TextEncoder().encode(t);
  it.each([
    ['an empty body', new Uint8Array(), null, EMPTY],
    ['an HTML error page', text('\uFEFF\n <!DOCTYPE html><html><body>502</body></html>'), null, PAGE],
    ['a page behind a comment', text('<!-- proxy --><HTML lang="en">'), null, PAGE],
    ['a body sent as text/html', PDF, 'text/html; charset=utf-8', PAGE],
    ['a PDF', PDF, 'application/pdf', null],
    ['an image', new Uint8Array([0x89, 0x50, 0x4e, 0x47]), 'image/png', null],
  ])('%s answered with status 200', async (_name, body, type, failure) => {
    Object.assign(host, { body, contentType: type });
    expect(await handlePrintDispatch(job)).toBe(failure === null);
    expect(printed()).toBe(failure === null ? 1 : 0);
    expect(sent.map((m) => [m.type, m.payload.reason_message])).toEqual([failure === null ? ['print.completed', undefined] : ['print.failed', failure]]);
    // a body that is no document is refused on its first bytes, before any reach the host
    expect(host.uploads.size).toBe(failure === null ? 1 : 0);
  });

  it('posts a large document in pieces of one upload, in order, and stores that upload', async () => {
    const body = new Uint8Array(2 * BODY_PIECE_BYTES + 3);
    for (let i = 0; i < body.length; i++) body[i] = i % 251;
    body.set(PDF);
    host.body = body;
    expect(await handlePrintDispatch(job)).toBe(true);
    expect([...host.uploads.keys()]).toEqual(['upload-1']);
    const pieces = host.uploads.get('upload-1')!;
    expect(pieces.map((p) => p.length)).toEqual([BODY_PIECE_BYTES, BODY_PIECE_BYTES, 3]);
    const joined = Buffer.concat(pieces);
    expect(joined.equals(Buffer.from(body))).toBe(true);
    expect(host.commands.find((c) => c.cmd === 'write_temp_file')!.args.bytes).toEqual({ $kalvoUpload: 'upload-1' });
    expect(printed()).toBe(1);
  });

  it('fails the job with the download text when the host refuses a piece, storing nothing', async () => {
    host.uploadRefused = true;
    expect(await handlePrintDispatch(job)).toBe(false);
    expect(sent.map((m) => m.payload.reason_message)).toEqual(['تعذر تحميل ملف الطباعة']);
    expect(host.commands.map((c) => c.cmd).filter((cmd) => !cmd.endsWith('_job_ledger'))).toEqual(['list_printers']);
  });

  it('gives up on a download that never ends and frees the key', async () => {
    vi.useFakeTimers();
    host.hang = true;
    const result = handlePrintDispatch(job);
    await vi.advanceTimersByTimeAsync(DOWNLOAD_TIMEOUT_MS);
    expect(await result).toBe(false);
    vi.useRealTimers();
    expect(sent[0].payload.reason_message).toBe('تعذر تحميل ملف الطباعة');
    expect(keysHeld()).toBe(0);
  });

  const BAD_COPIES = 'عدد النسخ في مهمة الطباعة غير صالح، فلم يُطبع شيء. المسموح عدد صحيح من 1 إلى 9999.';
  it.each([
    [0, BAD_COPIES], [-5, BAD_COPIES], [1_000_000_000, BAD_COPIES], [2_147_483_647, BAD_COPIES], [10_000, BAD_COPIES],
    [1.5, BAD_COPIES], ['2', BAD_COPIES], [Number.NaN, BAD_COPIES],
    [1, null], [9_999, null], [null, null], [undefined, null],
  ])('copies %s: %s', async (copies, failure) => {
    const settings = copies === undefined ? {} : { copies: copies as number };
    expect(await handlePrintDispatch({ ...job, settings })).toBe(failure === null);
    expect(sent.map((m) => m.payload.reason_message ?? null)).toEqual([failure]);
    const prints = host.commands.filter((c) => c.cmd === 'print_document');
    if (failure === null) expect(prints.map((c) => c.args.copies)).toEqual([copies ?? 1]);
    // a refused job reaches neither the document host nor the printer
    else expect([prints, host.fetched]).toEqual([[], []]);
  });

  it('fails a document that goes on past the host\'s store bound, reading no further and storing nothing', async () => {
    const piece = new Uint8Array(1 << 20).fill(0x20);
    piece.set([37, 80, 68, 70]);
    let pulled = 0;
    let cancelled = false;
    const endless = new ReadableStream<Uint8Array>({
      pull: (c) => void (pulled++, c.enqueue(piece)),
      cancel: () => void (cancelled = true),
    }, { highWaterMark: 0 });
    host.endless = endless;
    expect(await handlePrintDispatch(job)).toBe(false);
    expect(sent[0].payload.reason_message).toBe('تعذر تحميل ملف الطباعة');
    expect({ pulled, cancelled }).toEqual({ pulled: HOST_STORE_LIMIT_BYTES / piece.length + 1, cancelled: true });
    expect(host.commands.map((c) => c.cmd).filter((cmd) => !cmd.endsWith('_job_ledger'))).toEqual(['list_printers']);
    expect(keysHeld()).toBe(0);
  });

  it('reports the printer the job asked for, not the one chosen', async () => {
    host.printers = [online, { ...online, id: 'Canon', isDefault: false }];
    await handlePrintDispatch({ ...job, printer_os_name: 'Canon' });
    expect(sent[0].payload.printer_os_name).toBe('Canon');
  });
});

describe('listPrinters and testPrint', () => {
  it('outside the host lists nothing and refuses a test page', async () => {
    host.inHost = false;
    expect(await listPrinters()).toEqual([]);
    await expect(testPrint('HP')).rejects.toThrow('الطباعة التجريبية متاحة في تطبيق سطح المكتب فقط');
    expect(host.commands).toEqual([]);
  });

  it('refuses a blank printer and passes the id untrimmed', async () => {
    await expect(testPrint('  ')).rejects.toThrow('لم يتم تحديد الطابعة');
    await testPrint(' HP ');
    expect(host.commands).toEqual([{ cmd: 'print_test', args: { printerId: ' HP ' } }]);
  });
});

const INTERRUPTED = 'توقف البرنامج أثناء طباعة هذا الطلب. تحقق من الطابعة قبل إعادة الطباعة، فقد تكون النسخة طُبعت.';
const reports = () => sent.map((m) => [m.type, m.payload.print_job_id]);
const nth = (i: number) => ({ ...job, print_job_id: `pj-${i}`, idempotency_key: `key-${i}` });

describe('outcomes the channel cannot carry at once', () => {
  it('wait for the channel, go out once each, and a repeat of a printed job is answered, not printed', async () => {
    link.connected = false;
    expect(await handlePrintDispatch(job)).toBe(true);
    host.status = 404;
    expect(await handlePrintDispatch(nth(2))).toBe(false);
    host.status = 200;
    expect(sent).toEqual([]);
    // the back end, without a report, dispatches the printed job again
    expect(await handlePrintDispatch(job)).toBe(false);
    expect(printed()).toBe(1);
    link.connected = true;
    await agent.flushPrintReports();
    expect(reports()).toEqual([['print.failed', 'pj-2'], ['print.completed', 'pj-1']]);
    await agent.flushPrintReports();
    expect(sent).toHaveLength(2);
    // the failed one was freed: dispatched again, it prints
    expect(await handlePrintDispatch(nth(2))).toBe(true);
    expect(printed()).toBe(2);
  });

  it('keep at most the newest OUTBOX_LIMIT; an older job is still answered when dispatched again', async () => {
    const { OUTBOX_LIMIT } = await import('./report_outbox');
    link.connected = false;
    for (let i = 0; i < OUTBOX_LIMIT + 3; i++) await handlePrintDispatch(nth(i));
    link.connected = true;
    await agent.flushPrintReports();
    expect(sent).toHaveLength(OUTBOX_LIMIT);
    expect(sent[0].payload.print_job_id).toBe('pj-3');
    expect(await handlePrintDispatch(nth(0))).toBe(false);
    expect(reports().at(-1)).toEqual(['print.completed', 'pj-0']);
    expect(printed()).toBe(OUTBOX_LIMIT + 3);
  });
});

describe('a restart of the program', () => {
  it('sends the outcome of a job printed before it, once, and never prints that job again', async () => {
    link.connected = false;
    await handlePrintDispatch(job);
    await restart();
    link.connected = true;
    await agent.flushPrintReports();
    expect(reports()).toEqual([['print.completed', 'pj-1']]);
    expect(await handlePrintDispatch(job)).toBe(false);
    expect(printed()).toBe(1);
    await restart();
    await agent.flushPrintReports();
    expect(reports()).toEqual([['print.completed', 'pj-1'], ['print.completed', 'pj-1']]);
  });

  it('reports a job cut off at the printer as failed with a text to check the printer, and never prints it again', async () => {
    host.gate = new Promise(() => {}); // the worker still prints when the program stops
    void handlePrintDispatch(job);
    await vi.waitFor(() => expect(printed()).toBe(1));
    await restart();
    host.gate = null;
    const onPrintFailed = vi.fn();
    await agent.flushPrintReports({ onPrintFailed });
    expect(sent).toEqual([{ type: 'print.failed', payload: { print_job_id: 'pj-1', order_id: 'o-1', reason_code: 'print_error', reason_message: INTERRUPTED } }]);
    expect(onPrintFailed).toHaveBeenCalledWith(INTERRUPTED, { key: 'key-1', order_id: 'o-1' });
    // the repeat goes through the same callbacks: answered again, but no second toast
    expect(await handlePrintDispatch(job, { onPrintFailed })).toBe(false);
    expect(printed()).toBe(1);
    expect(sent.map((m) => m.payload.reason_message)).toEqual([INTERRUPTED, INTERRUPTED]);
    expect(onPrintFailed).toHaveBeenCalledTimes(1);
  });

  it('prints a job cut off before it reached the printer', async () => {
    vi.useFakeTimers();
    host.hang = true;
    void handlePrintDispatch(job);
    await vi.waitFor(() => expect(host.fetched).toHaveLength(1));
    await restart();
    vi.useRealTimers();
    host.hang = false;
    await agent.flushPrintReports();
    expect(sent).toEqual([]);
    expect(await handlePrintDispatch(job)).toBe(true);
    expect(printed()).toBe(1);
  });
});

describe('the ledger on the host\'s disk', () => {
  it('holds a job as at the printer before its print command runs, and its outcome before its report goes out', async () => {
    expect(await handlePrintDispatch(job)).toBe(true);
    host.printError = 'فشل العامل';
    expect(await handlePrintDispatch(nth(2))).toBe(false);
    expect(host.atPrint).toEqual(['printing', 'printing']);
    expect(sent.map((m) => m.type)).toEqual(['print.completed', 'print.failed']);
    // the failed job left the ledger before its failure went out: a restart prints it anew
    expect(outcomesOnDisk).toEqual(['completed', undefined]);
  });

  it('sends the print command as soon as its record is on the way to the host, which writes it first', async () => {
    expect(await handlePrintDispatch(job)).toBe(true);
    await vi.waitFor(() => expect(host.ledger).toContain('"reported":true'));
    let answer = () => {};
    host.ledgerGate = new Promise<void>((resolve) => {
      answer = resolve;
    });
    const second = handlePrintDispatch(nth(2));
    await vi.waitFor(() => expect(printed()).toBe(2));
    const steps = host.commands.map((c) => c.cmd).filter((c) => c === 'write_job_ledger' || c === 'print_document');
    expect(steps.slice(-2)).toEqual(['write_job_ledger', 'print_document']);
    expect(host.atPrint).toEqual(['printing', 'printing']);
    // the outcome still waits for its own write's answer before it goes out
    expect(sent.map((m) => m.type)).toEqual(['print.completed']);
    answer();
    expect(await second).toBe(true);
    expect(outcomesOnDisk).toEqual(['completed', 'completed']);
  });

  it('after a restart never reports a job otherwise than it was reported, and never prints it again', async () => {
    await handlePrintDispatch(job);
    expect(sent.map((m) => m.type)).toEqual(['print.completed']);
    await restart();
    await agent.flushPrintReports();
    expect(await handlePrintDispatch(job)).toBe(false);
    expect(sent.map((m) => m.type)).toEqual(['print.completed', 'print.completed']);
    expect(printed()).toBe(1);
  });

  it.each([['30 days back', -30], ['30 days forward', 30]])('forgets nothing when the clock stands %s', async (_name, days) => {
    link.connected = false;
    await handlePrintDispatch(job);
    const now = Date.now();
    const clock = vi.spyOn(Date, 'now').mockReturnValue(now + days * 24 * 60 * 60 * 1000);
    try {
      await restart();
      link.connected = true;
      await agent.flushPrintReports();
      expect(await handlePrintDispatch(job)).toBe(false);
      expect(await handlePrintDispatch(nth(2))).toBe(true);
      await restart();
      expect(await handlePrintDispatch(job)).toBe(false);
      expect(printed()).toBe(2);
      expect(reports()).toEqual([['print.completed', 'pj-1'], ['print.completed', 'pj-1'], ['print.completed', 'pj-2'], ['print.completed', 'pj-1']]);
    } finally {
      clock.mockRestore();
    }
  });

  it('prints and reports on when the ledger cannot be written, and says so once', async () => {
    const told = vi.fn();
    window.addEventListener('nadr:print-ledger-memory-only', told);
    try {
      host.ledgerRefused = true;
      expect(await handlePrintDispatch(job)).toBe(true);
      expect(await handlePrintDispatch(nth(2))).toBe(true);
      expect(await handlePrintDispatch(job)).toBe(false);
      expect(reports()).toEqual([['print.completed', 'pj-1'], ['print.completed', 'pj-2'], ['print.completed', 'pj-1']]);
      expect(told).toHaveBeenCalledTimes(1);
    } finally {
      window.removeEventListener('nadr:print-ledger-memory-only', told);
    }
  });

  it('answers a repeat of a key this run holds with its outcome, long after the ledger let it go', async () => {
    const { LEDGER_MAX_ENTRIES } = await import('./job_ledger');
    for (let i = 0; i < LEDGER_MAX_ENTRIES + 5; i++) await handlePrintDispatch(nth(i));
    expect(JSON.parse(host.ledger!).some((e: { key: string }) => e.key === 'key-0')).toBe(false);
    sent.length = 0;
    expect(await handlePrintDispatch(nth(0))).toBe(false);
    expect(reports()).toEqual([['print.completed', 'pj-0']]);
    expect(printed()).toBe(LEDGER_MAX_ENTRIES + 5);
    // Five hundred jobs through the whole road: seconds on a quiet machine,
    // more than the usual minute on one oversubscribed several times over.
  }, 300_000);

  it('names each job cut off at the printer in a notice of its own', async () => {
    host.gate = new Promise(() => {});
    void handlePrintDispatch(job);
    void handlePrintDispatch({ ...nth(2), order_id: 'o-2' });
    await vi.waitFor(() => expect(printed()).toBe(2));
    await restart();
    host.gate = null;
    const onPrintFailed = vi.fn();
    await agent.flushPrintReports({ onPrintFailed });
    expect(onPrintFailed.mock.calls).toEqual([
      [INTERRUPTED, { key: 'key-1', order_id: 'o-1' }],
      [INTERRUPTED, { key: 'key-2', order_id: 'o-2' }],
    ]);
  });

  it('sends what waits only on the channel of the pairing that made it', async () => {
    agent.enterPairing('token-of-shop-a');
    link.connected = false;
    await handlePrintDispatch(job);
    host.gate = new Promise(() => {});
    void handlePrintDispatch(nth(2));
    await vi.waitFor(() => expect(printed()).toBe(2));
    // signed out, paired with another shop
    agent.enterPairing('token-of-shop-b');
    link.connected = true;
    await agent.flushPrintReports();
    expect(sent).toEqual([]);
    await restart();
    host.gate = null;
    agent.enterPairing('token-of-shop-b');
    await agent.flushPrintReports();
    expect(sent).toEqual([]);
    // the first shop's record is still there, and its own channel gets it
    await restart();
    agent.enterPairing('token-of-shop-a');
    await agent.flushPrintReports();
    expect(reports()).toEqual([['print.completed', 'pj-1'], ['print.failed', 'pj-2']]);
    expect(JSON.parse(host.ledger!).map((e: { pairing: string }) => e.pairing)).not.toContain('token-of-shop-a');
  });
});
