import { describe, expect, it } from 'vitest';
import { csvCell, csvText, exportStamp, stampedName } from './csv';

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
    // texts the program formats itself are never altered
    ['=SUM(A1)', '=SUM(A1)'],
    ['-1.500 ر.ع', '-1.500 ر.ع'],
  ])('%j', (value, expected) => {
    expect(csvCell(value)).toBe(expected);
  });

  it.each<[string, string]>([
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
  ])('free text %j', (value, expected) => {
    expect(csvCell(value, { freeText: true })).toBe(expected);
  });
});

describe('csvText', () => {
  it('writes BOM, CR LF, one empty line after every sheet and defuses only the free-text columns', () => {
    const text = csvText([
      { name: 'Summary, all', headers: ['Item', 'Value'], rows: [['Today', '3'], ['Revenue', '1,500 OMR']] },
      { name: 'Payments', headers: ['Order', 'Customer', 'Amount'], rows: [], textColumns: [0, 1] },
      { name: 'Orders', headers: ['Order', 'Customer', 'Note'], rows: [['#1', '=HYPERLINK("x")', '=ours'], [null, 'a\nb', '']], textColumns: [0, 1] },
    ]);
    expect(text).toBe(
      '\ufeffSummary, all\r\nItem,Value\r\nToday,3\r\nRevenue,"1,500 OMR"\r\n\r\n'
      + 'Payments\r\nOrder,Customer,Amount\r\n\r\n'
      + 'Orders\r\nOrder,Customer,Note\r\n#1,"\'=HYPERLINK(""x"")",=ours\r\n,"a\nb",\r\n',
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
