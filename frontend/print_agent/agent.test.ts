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
}));
const sent = vi.hoisted(() => [] as { type: string; payload: Record<string, unknown> }[]);

vi.mock('../services/host', () => ({
  isInHost: () => host.inHost,
  invokeCommand: async (cmd: string, args: Record<string, unknown>) => {
    host.commands.push({ cmd, args });
    if (cmd === 'list_printers') return host.printers;
    if (cmd === 'write_temp_file') return `/data/print-jobs/${args.fileName}`;
    if (cmd === 'print_document') {
      if (host.gate) await host.gate;
      if (host.printError !== null) throw host.printError;
    }
    return null;
  },
  hostFetch: async (url: string, init: Record<string, unknown>) => {
    host.fetched.push({ url, init });
    if (host.hang) {
      const signal = init.signal as AbortSignal;
      await new Promise((_, reject) => signal.addEventListener('abort', () => reject(new Error('Request cancelled'))));
    }
    return { status: host.status, arrayBuffer: async () => host.body.slice().buffer };
  },
}));
vi.mock('../services/api', () => ({
  errorText: (err: unknown, fallback: string) => {
    const text = typeof err === 'string' ? err : err instanceof Error ? err.message : '';
    return text.trim() ? text : fallback;
  },
}));
vi.mock('./channel_link', () => ({
  sendChannelMessage: (type: string, payload: Record<string, unknown>) => {
    sent.push({ type, payload });
    return true;
  },
}));

import { DOWNLOAD_TIMEOUT_MS, handledPrintKeys, handlePrintDispatch, listPrinters, testPrint } from './agent';

const online = { id: 'HP', name: 'HP', status: 'online', isDefault: true, supportsColor: true, supportsDuplex: true, queueCount: 0 };
const job = { print_job_id: 'pj-1', idempotency_key: 'key-1', order_id: 'o-1', document_url: 'http://127.0.0.1:4000/doc.pdf' };

beforeEach(() => {
  Object.assign(host, { inHost: true, commands: [], printers: [online], fetched: [], status: 200, printError: null, gate: null, hang: false });
  sent.length = 0;
  handledPrintKeys.clear();
});

describe('handlePrintDispatch', () => {
  it('downloads, stores in binary, prints and reports once', async () => {
    expect(await handlePrintDispatch({ ...job, settings: { copies: 2, orientation: 'landscape' } })).toBe(true);
    expect(host.fetched).toEqual([{ url: job.document_url, init: expect.not.objectContaining({ headers: expect.anything() }) }]);
    expect(host.fetched[0].init.priority).toBe('low');
    const store = host.commands.find((c) => c.cmd === 'write_temp_file')!;
    expect(store.args.fileName).toBe('kalvo_pj-1.pdf');
    expect(store.args.bytes).toBeInstanceOf(Uint8Array);
    expect(Array.from(store.args.bytes as Uint8Array)).toEqual(Array.from(host.body));
    expect(host.commands.find((c) => c.cmd === 'print_document')!.args).toEqual({
      filePath: '/data/print-jobs/kalvo_pj-1.pdf', printerId: 'HP', copies: 2, sides: 'single',
    });
    expect(sent).toEqual([{ type: 'print.completed', payload: { print_job_id: 'pj-1', order_id: 'o-1', pages_printed: null, printer_os_name: null } }]);
    expect(await handlePrintDispatch(job)).toBe(false);
    expect(sent).toHaveLength(1);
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
    expect(handledPrintKeys.size).toBe(0);
  });

  it('gives up on a download that never ends and frees the key', async () => {
    vi.useFakeTimers();
    host.hang = true;
    const result = handlePrintDispatch(job);
    await vi.advanceTimersByTimeAsync(DOWNLOAD_TIMEOUT_MS);
    expect(await result).toBe(false);
    vi.useRealTimers();
    expect(sent[0].payload.reason_message).toBe('تعذر تحميل ملف الطباعة');
    expect(handledPrintKeys.size).toBe(0);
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
