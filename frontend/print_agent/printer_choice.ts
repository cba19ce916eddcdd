export interface PrinterInfo {
  id: string;
  name: string;
  status: string;
  isDefault: boolean;
  supportsColor: boolean;
  supportsDuplex: boolean;
  queueCount: number;
}

export type PrinterChoice = { ok: true; id: string } | { ok: false; reason: 'none' | 'not_ready' };

const isReady = (p: PrinterInfo) => p.status === 'online';

// "\\host\printer" or "//host/printer" (Windows takes either slash): the
// spooler would connect to that host with the user's credentials.
const namesNetworkLocation = (id: string) => /^[\\/]{2}/.test(id);

// The requested printer wins; then a ready default, any ready printer, the
// default and finally the first one, in the order the worker listed them.
export function choosePrinter(printers: PrinterInfo[], requested?: string | null): PrinterChoice {
  const ready = printers.filter(isReady);
  const candidates = [
    requested,
    ready.find((p) => p.isDefault)?.id,
    ready[0]?.id,
    printers.find((p) => p.isDefault)?.id,
    printers[0]?.id,
  ];
  const id = candidates.find((c): c is string => typeof c === 'string' && c !== '');
  if (id === undefined) return { ok: false, reason: 'none' };
  // A printer the list does not know is passed to the worker unchecked, but
  // for a network location; a known one must be ready, and no other printer
  // is tried in its place.
  const listed = printers.find((p) => p.id === id);
  if (listed ? !isReady(listed) : namesNetworkLocation(id)) return { ok: false, reason: 'not_ready' };
  return { ok: true, id };
}
