// The print queue board's stages and the facts a card shows.
import { relativeTime, type Language, type Translate } from '../i18n/language';
import type { IconName, Tone } from '../ui';
import type { Order } from '../services/record_types';

export type StageId = 'next' | 'printing' | 'ready';

export interface Stage {
  id: StageId;
  titleKey: string;
  subtitleKey: string;
  tone: Tone;
  icon: IconName;
  statuses: readonly string[];
  // the stage whose cards carry the progress strip
  active: boolean;
}

export const STAGES: readonly Stage[] = [
  { id: 'next', titleKey: 'queue.next_up', subtitleKey: 'queue.next_sub', tone: 'warning', icon: 'queue', statuses: ['queued', 'preparing'], active: false },
  { id: 'printing', titleKey: 'queue.printing_now', subtitleKey: 'queue.printing_sub', tone: 'info', icon: 'printer', statuses: ['printing'], active: true },
  { id: 'ready', titleKey: 'queue.ready_title', subtitleKey: 'queue.ready_sub', tone: 'success', icon: 'tag', statuses: ['ready'], active: false },
];

/** Each order in at most one column, in the back end's order; other statuses in none. */
export function splitStages(orders: readonly Order[]): Record<StageId, Order[]> {
  const out: Record<StageId, Order[]> = { next: [], printing: [], ready: [] };
  for (const order of orders) {
    const stage = STAGES.find((s) => s.statuses.includes(order.status));
    if (stage) out[stage.id].push(order);
  }
  return out;
}

export function firstItem(order: Order) {
  return Array.isArray(order.items) && order.items.length > 0 ? order.items[0] ?? null : null;
}

/** "PDF" for "a.pdf"; the text after the last dot (or the whole name), else "DOC" when longer than 4. */
export function fileTypeCode(filename: string | null | undefined): string {
  if (typeof filename !== 'string' || filename === '') return 'DOC';
  const code = filename.slice(filename.lastIndexOf('.') + 1).toUpperCase();
  return code.length > 4 || code === '' ? 'DOC' : code;
}

/** The parts of "Name · 12 pages · 5 minutes ago" that are known, shown joined by " · ". */
export function cardDetail(order: Order, t: Translate, language: Language, now: number = Date.now()): string[] {
  const parts = [order.customer_name || t('queue.customer_fallback')];
  const pages = firstItem(order)?.page_count;
  if (typeof pages === 'number') parts.push(`${pages} ${t('queue.page_unit')}`);
  if (order.created_at) parts.push(relativeTime(order.created_at, t, language, now));
  return parts;
}
