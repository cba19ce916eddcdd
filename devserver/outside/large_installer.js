// Installers too large to hold in memory, for the updater's size limit and
// memory checks: written as they are sent, with or without Content-Length,
// or without end. Set with setUpdate({ largeInstaller: { size, announced, endless } });
// the manifest then points at /downloads/large/<name>, signed over the bytes
// that will be sent (an endless one's signature covers its first part only).
import { createHash } from 'node:crypto';
import { httpError } from '../http_util.js';

const PIECE = Buffer.alloc(1 << 20, 0x2e);
const digests = new Map();

// The installer's first bytes (the script) are those of the small stand-in;
// padding follows up to `size`.
function* pieces(head, size) {
  yield head.subarray(0, Math.min(head.length, size));
  for (let left = size - head.length; left > 0; left -= PIECE.length) yield PIECE.subarray(0, Math.min(left, PIECE.length));
}

function digestOf(head, size) {
  const key = `${head.toString('base64')}|${size}`;
  if (!digests.has(key)) {
    const hash = createHash('blake2b512');
    for (const piece of pieces(head, size)) hash.update(piece);
    digests.clear();
    digests.set(key, hash.digest());
  }
  return digests.get(key);
}

export function largeInstallerEntry({ head, large, name, base, signer }) {
  const size = large.endless ? head.length : Number(large.size);
  return {
    url: `${base}/downloads/large/${name}`,
    signature: Buffer.from(signer.signDigest(digestOf(head, size), name)).toString('base64'),
  };
}

export async function sendLargeInstaller({ res, head, large }) {
  const size = Number(large.size ?? 0);
  const headers = { 'Content-Type': 'application/octet-stream', 'Cache-Control': 'no-store' };
  if (large.announced !== false && !large.endless) headers['Content-Length'] = String(size);
  res.writeHead(200, headers);
  let gone = false;
  res.on('close', () => { gone = true; });
  const write = async (piece) => {
    if (res.write(piece)) return;
    await new Promise((resolve) => {
      const done = () => {
        res.off('drain', done);
        res.off('close', done);
        resolve();
      };
      res.on('drain', done);
      res.on('close', done);
    });
  };
  if (large.endless) {
    await write(head);
    while (!gone) await write(PIECE);
  } else {
    for (const piece of pieces(head, size)) {
      if (gone) break;
      await write(piece);
    }
  }
  if (!gone) res.end();
  return { __streamed: true };
}

export function checkLargeName(params, name) {
  if (params.file !== name) throw httpError(404, 'not found');
}
