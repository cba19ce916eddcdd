// Money travels as whole baisa plus a display text; the display text is what a
// real back end would format for the shop (three decimals and the rial sign).
export function baisaDisplay(baisa) {
  return `${(baisa / 1000).toFixed(3)} ر.ع`;
}

export function isPaidStatus(status) {
  return ['paid', 'completed', 'succeeded', 'verified'].includes(status);
}

export function isoMinutesAgo(minutes, now = Date.now()) {
  return new Date(now - minutes * 60_000).toISOString();
}

// Calendar day in Asia/Muscat (UTC+4, no daylight saving) of an ISO time.
export function muscatDay(iso) {
  return new Date(Date.parse(iso) + 4 * 3_600_000).toISOString().slice(0, 10);
}
