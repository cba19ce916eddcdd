// Faults of the print road and the counter that the plain failure switches
// cannot make: an answer lost after the operation was carried out, a
// document answered with status 200 but no document in it, and a realtime
// channel that keeps going down and up.

// A switch with `lose: true` lets the operation run, then closes the
// connection without its answer (after `delayMs`, when given): the back end
// has acted and the client cannot know it.
export function losesAnswer(entry) {
  return Boolean(entry?.lose);
}

export async function loseAnswer(entry, req) {
  if (entry.delayMs) await new Promise((r) => setTimeout(r, entry.delayMs));
  req.socket.destroy();
}

// What a job document is answered with instead of the document, status 200:
// "empty" (no bytes), "html" (a proxy's error page) or "endless" (a PDF's
// first bytes, then blanks for as long as the client reads, without a length).
export const DOCUMENT_BODIES = ['empty', 'html', 'endless'];

const ERROR_PAGE = '<!DOCTYPE html>\n<html><head><title>502 Bad Gateway</title></head>'
  + '<body><h1>Bad Gateway</h1><p>The upstream server did not answer.</p></body></html>\n';

const BLANKS = Buffer.alloc(1 << 20, 0x20);

// Writes an endless document as fast as the client takes it. `doc` counts
// the bytes written (`endless_sent`) and how many such answers are still
// open (`endless_open`), so a test can see that the client gave up.
async function sendEndless(res, doc) {
  res.writeHead(200, { 'Content-Type': 'application/pdf', 'Cache-Control': 'no-store' });
  doc.endless_open = (doc.endless_open ?? 0) + 1;
  let gone = false;
  res.on('close', () => {
    if (!gone) doc.endless_open -= 1;
    gone = true;
  });
  const write = (piece) => {
    doc.endless_sent = (doc.endless_sent ?? 0) + piece.length;
    if (res.write(piece)) return Promise.resolve();
    return new Promise((resolve) => {
      const done = () => {
        res.off('drain', done);
        res.off('close', done);
        resolve();
      };
      res.on('drain', done);
      res.on('close', done);
    });
  };
  await write(Buffer.from('%PDF-1.4\n'));
  while (!gone) await write(BLANKS);
  return { __streamed: true };
}

export function documentBody(kind, res, doc) {
  if (kind === 'endless') return sendEndless(res, doc);
  if (kind === 'empty') return { __bytes: Buffer.alloc(0), type: 'application/pdf', status: 200 };
  if (kind === 'html') return { __bytes: Buffer.from(ERROR_PAGE), type: 'text/html; charset=utf-8', status: 200 };
  return null;
}

// The realtime channel down for `down_ms`, up for `up_ms`, over and over
// until stopped (or the stand-in is reset). Starts with a down phase.
export function startFlapping(dev, { down_ms: downMs = 1500, up_ms: upMs = 1500 } = {}) {
  stopFlapping(dev);
  if (!(Number.isInteger(downMs) && downMs > 0 && Number.isInteger(upMs) && upMs > 0)) {
    throw Object.assign(new Error('down_ms and up_ms are whole milliseconds above 0'), { status: 400 });
  }
  const flap = { downMs, upMs, flips: 0, timer: null };
  const flip = (down) => {
    dev.realtime.setDown(down);
    flap.flips += 1;
    flap.timer = setTimeout(() => flip(!down), down ? downMs : upMs);
  };
  dev.flapping = flap;
  flip(true);
  return { flapping: true, down_ms: downMs, up_ms: upMs };
}

export function stopFlapping(dev) {
  const flap = dev.flapping;
  if (!flap) return { flapping: false, flips: 0 };
  clearTimeout(flap.timer);
  dev.flapping = null;
  dev.realtime.setDown(false);
  return { flapping: false, flips: flap.flips };
}
