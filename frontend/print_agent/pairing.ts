import { fnv1aTag } from './job_rules';

// Which pairing a job and its report belong to: a digest of the device token
// the job came with, so that the ledger on disk never holds the token itself.
// A device paired anew, with this shop or another, has a new token and so a
// pairing of its own.

export async function pairingTag(token: string): Promise<string> {
  try {
    const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(token));
    return [...new Uint8Array(digest).slice(0, 16)].map((b) => b.toString(16).padStart(2, '0')).join('');
  } catch {
    // a page without the digest (not a secure context): still one tag per token
    return `f${fnv1aTag(token)}`;
  }
}
