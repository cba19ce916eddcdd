export const PAPER_SIZES_MM: Record<string, { width: number; height: number }> = {
  A4: { width: 210, height: 297 },
  A3: { width: 297, height: 420 },
  A5: { width: 148, height: 210 },
};

export interface PrintOptions {
  paper_size?: string | null;
  color_mode?: string | null;
  orientation?: string | null;
  sides?: string | null;
  page_range?: string | null;
  copies?: number | null;
  page_count?: number | null;
  finishing?: string | string[] | null;
}

export function isImageFile(text: string | null | undefined): boolean {
  const s = text ?? '';
  return /\.(jpe?g|png|webp|gif)$/i.test(s) || s.startsWith('image/');
}

export function isPdfFile(text: string | null | undefined): boolean {
  const s = text ?? '';
  return /\.pdf$/i.test(s) || s === 'application/pdf';
}

// A customer's document is shown only from a web address: any other scheme
// (javascript:, data:, blob:, the app's own) would run or load inside the
// app's origin.
export function isWebDocumentAddress(src: string | null | undefined): boolean {
  if (!src) return false;
  try {
    const { protocol } = new URL(src);
    return protocol === 'http:' || protocol === 'https:';
  } catch {
    return false;
  }
}

// A MIME type, when there is one, decides alone.
function kindText(name: string | null | undefined, mime: string | null | undefined): string {
  return mime ? mime : name ?? '';
}

export function isPreviewable(name: string | null | undefined, mime: string | null | undefined): boolean {
  const text = kindText(name, mime);
  return isPdfFile(text) || isImageFile(text);
}

export function previewKind(name: string | null | undefined, mime: string | null | undefined): 'pdf' | 'image' | 'none' {
  const text = kindText(name, mime);
  if (isPdfFile(text)) return 'pdf';
  if (isImageFile(text)) return 'image';
  return 'none';
}

export function paperAspect(size: string | null | undefined, orientation: string | null | undefined) {
  const sheet = PAPER_SIZES_MM[(size ?? '').toUpperCase()] ?? PAPER_SIZES_MM.A4;
  return orientation === 'landscape' ? { width: sheet.height, height: sheet.width } : { ...sheet };
}

export function firstPageOfRange(range: string | null | undefined): number | null {
  const match = /^\d+/.exec((range ?? '').trim());
  return match ? Math.max(1, parseInt(match[0], 10)) : null;
}

export function withPageAnchor(url: string, page: number | null): string {
  return page === null || url.includes('#') ? url : `${url}#page=${page}`;
}

/**
 * The frame's address for a PDF shown from `shown` (the document's own
 * address, or an object address of its bytes inside the host): the anchor is
 * decided on the document's address, so one that already holds a "#" keeps
 * its own fragment and gets no page anchor.
 */
export function frameAddress(shown: string, address: string, page: number | null): string {
  const hash = address.indexOf('#');
  if (hash >= 0) return shown === address ? address : `${shown.split('#')[0]}${address.slice(hash)}`;
  return withPageAnchor(shown, page);
}

export function isTwoSided(sides: string | null | undefined): boolean {
  return !!sides && sides !== 'single' && sides !== 'simplex';
}

// What the simulated sheet looks like for one file's print options.
export function printResultLayout(options: PrintOptions) {
  const { width, height } = paperAspect(options.paper_size, options.orientation);
  const copies = Math.max(1, options.copies ?? 1);
  const twoSides = isTwoSided(options.sides);
  return {
    width,
    height,
    grey: options.color_mode === 'bw' || options.color_mode === 'grayscale',
    copies,
    twoSides,
    stacked: copies > 1 || twoSides,
  };
}

export function finishingList(finishing: string | string[] | null | undefined): string[] {
  if (finishing === null || finishing === undefined) return [];
  return Array.isArray(finishing) ? finishing : [finishing];
}

export function orientationLabelKey(orientation: string | null | undefined): string {
  if (orientation === 'landscape') return 'order_detail.landscape';
  if (orientation === 'portrait') return 'order_detail.portrait';
  return 'order_detail.auto';
}
