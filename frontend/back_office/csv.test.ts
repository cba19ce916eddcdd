// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { csvCell, csvField, csvText, exportStamp, stampedName } from './csv';
import { translator } from '../i18n/language';
import type { Order, Payment } from '../services/record_types';
import { exportSheets } from './report_rules';

describe('csvCell', () => {
  it.each<[string | number | null | undefined, string]>([
    [null, ''],
    [undefined, ''],
    ['', ''],
    [12, '12'],
    ['plain', 'plain'],
    ['a,b', '"a,b"'],
    ['say "hi"', '"say ""hi"""'],
    ['two\nlines', '"two\nlines"'],
    ['cr\rhere', '"cr\rhere"'],
    ['3/1/2026, 1:05:07 PM', '"3/1/2026, 1:05:07 PM"'],
    ['1,250.000 OMR', '"1,250.000 OMR"'],
    // quoting alone: defusing is the file's job (csvField)
    ['=SUM(A1)', '=SUM(A1)'],
    ['-1.500 ر.ع', '-1.500 ر.ع'],
  ])('%j', (value, expected) => {
    expect(csvCell(value)).toBe(expected);
  });

  it.each<[string | null, string]>([
    ['=HYPERLINK("x")', '"\'=HYPERLINK(""x"")"'],
    ['@cmd', "'@cmd"],
    ['\tlead', "'\tlead"],
    ['\rlead', '"\'\rlead"'],
    ['+cmd|x', "'+cmd|x"],
    ['-2+3', "'-2+3"],
    ['+', "'+"],
    ['=1,2', '"\'=1,2"'],
    ['+96891234567', '+96891234567'],
    ['-12.5', '-12.5'],
    ['Sara = Ali', 'Sara = Ali'],
    ['أحمد', 'أحمد'],
    ['-', "'-"],
    ['-1.500 ر.ع', "'-1.500 ر.ع"],
    ['+1.2.3', "'+1.2.3"],
    ['+12', '+12'],
    ['12', '12'],
    ['1,500 OMR', '"1,500 OMR"'],
    ['—', '—'],
    ['3/1/2026, 1:05:07 PM', '"3/1/2026, 1:05:07 PM"'],
    [null, ''],
  ])('field %j', (value, expected) => {
    expect(csvField(value)).toBe(expected);
  });
});

describe('csvText', () => {
  it('writes BOM, CR LF, one empty line after every sheet and defuses every cell', () => {
    const text = csvText([
      { name: 'Summary, all', headers: ['Item', 'Value'], rows: [['Today', '3'], ['Revenue', '1,500 OMR']] },
      { name: 'Payments', headers: ['Order', 'Customer', 'Amount'], rows: [] },
      { name: 'Orders', headers: ['Order', 'Customer', 'Note'], rows: [['#1', '=HYPERLINK("x")', '=ours'], [null, 'a\nb', '']] },
    ]);
    expect(text).toBe(
      '\ufeffSummary, all\r\nItem,Value\r\nToday,3\r\nRevenue,"1,500 OMR"\r\n\r\n'
      + 'Payments\r\nOrder,Customer,Amount\r\n\r\n'
      + 'Orders\r\nOrder,Customer,Note\r\n#1,"\'=HYPERLINK(""x"")",\'=ours\r\n,"a\nb",\r\n',
    );
    expect(Array.from(new TextEncoder().encode(text).slice(0, 3))).toEqual([0xef, 0xbb, 0xbf]);
  });

  it('of no sheets is the BOM alone', () => {
    expect(csvText([])).toBe('\ufeff');
  });
});

describe('export stamp', () => {
  it('is the local date and time as YYYYMMDD-HHMM', () => {
    const at = new Date(2026, 0, 5, 7, 3, 59);
    expect(exportStamp(at)).toBe('20260105-0703');
    expect(exportStamp(new Date(2026, 11, 31, 23, 59))).toBe('20261231-2359');
    expect(stampedName('تقرير-المكتبة', 'csv', at)).toBe('تقرير-المكتبة-20260105-0703.csv');
  });
});

/** The cells of a CSV text, as a spreadsheet reads them (quotes undone). */
function readCells(text: string): string[] {
  const cells: string[] = [];
  let cell = '';
  let quoted = false;
  for (let i = 0; i < text.length; i += 1) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') { cell += '"'; i += 1; } else if (c === '"') quoted = false; else cell += c;
    } else if (c === '"') quoted = true;
    else if (c === ',' || (c === '\r' && text[i + 1] === '\n')) { cells.push(cell); cell = ''; if (c === '\r') i += 1; } else cell += c;
  }
  return cells;
}

const live = (cell: string) => /^[=@\t\r]/.test(cell) || (/^[+-]/.test(cell) && !/^[+-]\d+(?:\.\d+)?$/.test(cell));

describe('the report file', () => {
  const t = translator('en');
  const order = (patch: Partial<Order>): Order => ({ id: 'o1', status: 'queued', payment_status: 'unpaid', created_at: '', ...patch });
  const payment = (patch: Partial<Payment>): Payment => ({ id: 1, amount_display: '1', status: 'paid', method: 'cash', created_at: '', ...patch });
  const fields: Array<[string, (payload: string) => Parameters<typeof exportSheets>]> = [
    ['order status', (x) => [null, [order({ status: x })], [], t, 'en']],
    ['order payment status', (x) => [null, [order({ payment_status: x })], [], t, 'en']],
    ['order amount', (x) => [null, [order({ total_display: x })], [], t, 'en']],
    ['order customer', (x) => [null, [order({ customer_name: x })], [], t, 'en']],
    ['order phone', (x) => [null, [order({ customer_phone: x })], [], t, 'en']],
    ['payment order', (x) => [null, [], [payment({ order_number: x })], t, 'en']],
    ['payment customer', (x) => [null, [], [payment({ customer_name: x })], t, 'en']],
    ['payment amount', (x) => [null, [], [payment({ amount_display: x })], t, 'en']],
    ['payment status', (x) => [null, [], [payment({ status: x })], t, 'en']],
    ['payment method', (x) => [null, [], [payment({ method: x })], t, 'en']],
    ['payment in-store method', (x) => [null, [], [payment({ in_store_method: x })], t, 'en']],
    ['summary revenue today', (x) => [{ today_revenue_display: x }, [], [], t, 'en']],
    ['summary revenue of the week', (x) => [{ week_revenue_display: x }, [], [], t, 'en']],
  ];
  const payloads = ["=cmd|' /C calc'!A0", '=HYPERLINK("https://evil.example","x")', '=1+2', '@SUM(1)', '+1+2', '-2+3', '\t=1', '\r=1'];
  const cases = fields.flatMap(([field, build]) => payloads.map((payload) => [field, payload, build] as const));

  it.each(cases)('%s %j comes out as text', (_field, payload, build) => {
    const cells = readCells(csvText(exportSheets(...build(payload))));
    expect(cells.filter(live)).toEqual([]);
    expect(cells).toContain(`'${payload}`);
  });

  it('keeps the fixed texts, the plain numbers and a signed phone as they are', () => {
    const text = csvText(exportSheets({ today_orders: 3, today_revenue_display: '12.500 ر.ع' },
      [order({ order_number: '1024', customer_name: 'أحمد', customer_phone: '+96891234567', total_baisa: 1500 })],
      [], translator('ar'), 'ar'));
    const cells = readCells(text.slice(1));
    expect(cells).toEqual(expect.arrayContaining(['الملخص', 'طلبات اليوم', '3', '12.500 ر.ع', '—', '#1024', 'أحمد', '+96891234567', '1.500 ر.ع']));
    expect(cells.some((c) => c.startsWith("'"))).toBe(false);
  });
});
