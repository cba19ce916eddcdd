// Orders the realtime channel has already announced, so that the new-order
// watcher does not announce them a second time. The watcher takes an id out
// as soon as its poll lists the order; what it never lists falls out once
// the record is full.
const LIMIT = 100;
const announced = new Set<string>();

export function markOrderAnnounced(orderId: string): void {
  announced.delete(orderId);
  announced.add(orderId);
  if (announced.size > LIMIT) announced.delete(announced.values().next().value as string);
}

/** The given ids that were announced already; all of them leave the record. */
export function takeAnnouncedOrders(orderIds: Iterable<string>): Set<string> {
  const taken = new Set<string>();
  for (const id of orderIds) {
    if (announced.delete(id)) taken.add(id);
  }
  return taken;
}

/** Lets tests start from a fresh page. */
export function forgetAnnouncedOrders(): void {
  announced.clear();
}
