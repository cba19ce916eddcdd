// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { translator } from '../i18n/language';
import type { Order } from '../services/record_types';
import { cardDetail, fileTypeCode, splitStages } from './queue_rules';

const o = (id: string, extra: Partial<Order> = {}): Order => ({ id, status: 'queued', payment_status: 'unpaid', created_at: '', ...extra });

describe('queue stages', () => {
  it('splits by status, keeps the back end order, and leaves other statuses out', () => {
    const statuses = ['preparing', 'printing', 'ready', 'queued', 'awaiting_finishing', 'needs_review', 'payment_pending', 'submitted', 'Printing'];
    const stages = splitStages(statuses.map((s, i) => o(`${i}-${s}`, { status: s })));
    expect(stages.next.map((x) => x.id)).toEqual(['0-preparing', '3-queued']);
    expect(stages.printing.map((x) => x.id)).toEqual(['1-printing']);
    expect(stages.ready.map((x) => x.id)).toEqual(['2-ready']);
  });
});

describe('file-type code', () => {
  it.each([
    ['report.pdf', 'PDF'],
    ['scan.final.png', 'PNG'],
    ['archive.tar.gz', 'GZ'],
    ['notes.docx', 'DOCX'],
    ['slides.pptxx', 'DOC'],
    ['README', 'DOC'],
    ['scan', 'SCAN'],
    ['', 'DOC'],
    [null, 'DOC'],
    [undefined, 'DOC'],
  ])('%j gives %s', (name, code) => {
    expect(fileTypeCode(name)).toBe(code);
  });
});

describe('card detail line', () => {
  const now = Date.parse('2026-01-01T10:00:00Z');
  it.each([
    ['ar', o('a', { customer_name: 'سارة', created_at: '2026-01-01T09:55:00Z', items: [{ page_count: 12 }] }), 'سارة · 12 صفحة · منذ 5 دقائق'],
    ['en', o('a', { customer_name: null, created_at: '', items: [{ page_count: 0 }] }), 'Customer · 0 pages'],
    ['en', o('a', { customer_name: 'Sara', created_at: '2026-01-01T08:00:00Z', items: [] }), 'Sara · 2 hours ago'],
    ['ar', o('a', { created_at: '', items: null }), 'عميل'],
  ] as const)('%s: %j', (language, order, text) => {
    expect(cardDetail(order, translator(language), language, now).join(' · ')).toBe(text);
  });
});
