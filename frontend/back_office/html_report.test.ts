import { describe, expect, it } from 'vitest';
import { escapeHtml, reportHtml } from './html_report';

const at = new Date('2026-03-01T09:05:07Z');
const CELL = 'padding:8px;border:1px solid #ddd';

describe('escapeHtml', () => {
  it('escapes &, <, > and the double quote, and leaves the single quote', () => {
    expect(escapeHtml(`a & <b> "c" 'd' &amp;`)).toBe(`a &amp; &lt;b&gt; &quot;c&quot; 'd' &amp;amp;`);
  });
});

describe('reportHtml', () => {
  it('writes the 22 lines of a small English report, escaping every inserted text', () => {
    const html = reportHtml({
      title: 'Ops & <Co>',
      storeName: 'Shop "One"',
      summary: [{ label: 'Orders', value: '3' }],
      tables: [
        { title: 'Active', headers: ['Order', 'Customer'], rows: [['#1', '<b>Sara</b> & co']] },
        { title: 'Payments', headers: ['A', 'B', 'C', 'D', 'E', 'F'], rows: [] },
      ],
      language: 'en',
    }, at);
    const lines = html.split('\n');
    expect(lines).toHaveLength(22);
    expect(html.endsWith('</html>')).toBe(true);
    expect(lines).toEqual([
      '<!DOCTYPE html>',
      '<html lang="en" dir="ltr">',
      '<head>',
      '<meta charset="utf-8" />',
      '<title>Ops &amp; &lt;Co&gt;</title>',
      '<style>',
      '  body{font-family:"IBM Plex Sans Arabic","Segoe UI",Tahoma,sans-serif;color:#111;margin:32px;background:#fff}',
      '  h1{font-size:22px;margin:0 0 4px}',
      '  .meta{color:#555;font-size:13px;margin-bottom:20px}',
      '  @media print{body{margin:12px} .no-print{display:none!important}}',
      '</style>',
      '</head>',
      '<body>',
      '  <button class="no-print" onclick="window.print()" style="margin-bottom:16px;padding:8px 14px;border:0;border-radius:8px;background:#1f6feb;color:#fff;cursor:pointer">Print / Save PDF</button>',
      '  <h1>Ops &amp; &lt;Co&gt;</h1>',
      '  <p class="meta"><bdi>Shop &quot;One&quot;</bdi> · <bdi>3/1/2026, 1:05:07 PM</bdi></p>',
      '  <h2 style="font-size:16px;margin:0 0 8px">Summary</h2>',
      `  <table style="width:100%;border-collapse:collapse;font-size:13px;max-width:480px"><tr><td style="${CELL}">Orders</td><td style="${CELL};font-weight:600">3</td></tr></table>`,
      '  <h2 style="margin:24px 0 8px;font-size:16px">Active</h2>'
        + '<table style="width:100%;border-collapse:collapse;font-size:12px"><thead><tr>'
        + `<th style="${CELL};background:#f3f4f6">Order</th><th style="${CELL};background:#f3f4f6">Customer</th></tr></thead>`
        + `<tbody><tr><td style="${CELL}">#1</td><td style="${CELL}">&lt;b&gt;Sara&lt;/b&gt; &amp; co</td></tr></tbody></table>`
        + '<h2 style="margin:24px 0 8px;font-size:16px">Payments</h2>'
        + '<table style="width:100%;border-collapse:collapse;font-size:12px"><thead><tr>'
        + ['A', 'B', 'C', 'D', 'E', 'F'].map((h) => `<th style="${CELL};background:#f3f4f6">${h}</th>`).join('')
        + '</tr></thead><tbody><tr><td colspan="6" style="padding:12px;text-align:center;color:#666">No data</td></tr></tbody></table>',
      "  <script>window.addEventListener('load',function(){setTimeout(function(){window.print()},400)})</script>",
      '</body>',
      '</html>',
    ]);
  });

  it.each<['ar' | 'en', string | null, string[]]>([
    ['ar', null, ['<html lang="ar" dir="rtl">', '<bdi>المكتبة</bdi> · <bdi>١‏/٣‏/٢٠٢٦، ١:٠٥:٠٧ م</bdi>', 'طباعة / حفظ PDF', '>الملخص</h2>', '>لا بيانات</td>']],
    ['ar', '', ['>المكتبة</bdi> · ']],
    ['en', null, ['<html lang="en" dir="ltr">', '>Store</bdi> · ', '>No data</td>']],
    // an Arabic name before an English time: the time's digits must not join the name's run
    ['en', 'مكتبة النور', ['<p class="meta"><bdi>مكتبة النور</bdi> · <bdi>3/1/2026, 1:05:07 PM</bdi></p>']],
  ])('in %s with the shop name %j uses the fixed words of the language', (language, storeName, parts) => {
    const html = reportHtml({ title: 'T', storeName, summary: [], tables: [{ title: 'X', headers: ['a'], rows: [] }], language }, at);
    expect(html.split('\n')).toHaveLength(22);
    for (const part of parts) expect(html).toContain(part);
  });
});
