// Everything the stand-in heard and said, in order, for tests to read back.
export function createJournal() {
  return { seq: 0, requests: [], received: [], sent: [], connections: [] };
}

// A long manual run should not grow without bound: the oldest entries go.
const MAX_ENTRIES = 20_000;

export function record(journal, list, entry) {
  journal.seq += 1;
  const item = { seq: journal.seq, at: new Date().toISOString(), ...entry };
  journal[list].push(item);
  if (journal[list].length > MAX_ENTRIES) journal[list].splice(0, journal[list].length - MAX_ENTRIES);
  return item;
}

export function clearJournal(journal) {
  journal.requests.length = 0;
  journal.received.length = 0;
  journal.sent.length = 0;
  journal.connections.length = 0;
}

export function journalSince(journal, since = 0) {
  const after = (list) => list.filter((e) => e.seq > since);
  return {
    seq: journal.seq,
    requests: after(journal.requests),
    received: after(journal.received),
    sent: after(journal.sent),
    connections: after(journal.connections),
  };
}
