// Receipts are files customers uploaded: they are shown only from web
// addresses, and the review rules that decide what can be opened and sent.
import type { Payment, VerificationDetail } from '../services/record_types';

const OPENABLE_STATUS = ['under_review', 'receipt_uploaded', 'new_receipt_required', 'rejected', 'verified'];

export function isOpenablePayment(p: Pick<Payment, 'method' | 'status'>): boolean {
  return p.method === 'bank_transfer' || OPENABLE_STATUS.includes(p.status);
}

export function isPdfReceipt(receipt: VerificationDetail['active_receipt']): boolean {
  if (!receipt) return false;
  return (receipt.mime_type ?? '').includes('pdf') || (receipt.filename ?? '').toLowerCase().endsWith('.pdf');
}

export function isSettled(status: string | null | undefined): boolean {
  return status === 'verified' || status === 'completed';
}

/** The address when it is an absolute http: or https: address; anything else is never shown. */
export function receiptAddress(address: string | null | undefined): string | null {
  const text = (address ?? '').trim();
  if (!text) return null;
  try {
    const url = new URL(text);
    return url.protocol === 'http:' || url.protocol === 'https:' ? url.href : null;
  } catch {
    return null;
  }
}

/**
 * The frame's sandbox: the built-in PDF viewer needs its scripts and the
 * file's own origin; a receipt on the page's own origin gets neither, so it
 * can never script the page.
 */
export function frameSandbox(address: string, pageOrigin: string): string {
  let origin = '';
  try {
    origin = new URL(address).origin;
  } catch {
    return '';
  }
  return origin === pageOrigin ? '' : 'allow-scripts allow-same-origin';
}
