// Which pairing a job and its report belong to: a digest of the device token
// the job came with, so that the ledger on disk never holds the token itself.
// A device paired anew, with this shop or another, has a new token and so a
// pairing of its own.

function fnv1a(text: string): string {
  let hash = 0xcbf29ce484222325n;
  for (const byte of new TextEncoder().encode(text)) {
    hash ^= BigInt(byte);
    hash = (hash * 0x100000001b3n) & 0xffffffffffffffffn;
  }
  return hash.toString(16).padStart(16, '0');
}

export async function pairingTag(token: string): Promise<string> {
  try {
    const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(token));
    return [...new Uint8Array(digest).slice(0, 16)].map((b) => b.toString(16).padStart(2, '0')).join('');
  } catch {
    // a page without the digest (not a secure context): still one tag per token
    return `f${fnv1a(token)}`;
  }
}
