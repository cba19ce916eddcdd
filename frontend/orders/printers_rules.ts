// What a printer card shows, from the worker's own report of the printer.
import type { Language, Translate } from '../i18n/language';
import type { PrinterInfo } from '../print_agent/agent';
import type { Tone } from '../ui';
import { printerStatusLabel, printerStatusTone } from '../services/display_texts';

/** Ready only on the exact "online"; "Online", "busy" and the rest are not. */
export function isPrinterReady(printer: Pick<PrinterInfo, 'status'>): boolean {
  return printer.status === 'online';
}

export interface PrinterBadge {
  text: string;
  tone: Tone;
}

export function printerBadges(printer: PrinterInfo, t: Translate, language: Language): PrinterBadge[] {
  const badges: PrinterBadge[] = [{ text: printerStatusLabel(printer.status, language), tone: printerStatusTone(printer.status) }];
  if (printer.isDefault) badges.push({ text: t('printers.is_default'), tone: 'info' });
  badges.push({ text: t(printer.supportsColor ? 'printers.color' : 'printers.bw'), tone: 'neutral' });
  if (printer.supportsDuplex) badges.push({ text: t('printers.duplex'), tone: 'neutral' });
  return badges;
}

export function testButtonLabel(printer: PrinterInfo, testingId: string | null, t: Translate): string {
  if (testingId === printer.id) return t('printers.sending');
  return t(isPrinterReady(printer) ? 'printers.test' : 'printers.test_unavailable');
}

/** A worker may answer anything; only a list of printer records is shown. */
export function printerList(answer: unknown): PrinterInfo[] {
  if (!Array.isArray(answer)) return [];
  return answer.filter((p): p is PrinterInfo => typeof p === 'object' && p !== null);
}
