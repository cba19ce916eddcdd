// The public web site's pages that the program links to (legal pages, the
// download page and a shop's customer page), as plain placeholders.
import { bytes } from '../routes/files.js';
import { httpError } from '../http_util.js';
import { storeBySlug } from '../state.js';

const TITLES = { terms: 'الشروط والأحكام', privacy: 'سياسة الخصوصية', download: 'تنزيل التطبيق' };

function escapeHtml(text) {
  return String(text).replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

function page(title) {
  return bytes(Buffer.from(`<!doctype html><html lang="ar" dir="rtl"><meta charset="utf-8"><title>${escapeHtml(title)}</title><h1>${escapeHtml(title)}</h1></html>`),
    'text/html; charset=utf-8');
}

function shopPage({ state, params }) {
  const entry = storeBySlug(state, params.slug);
  if (!entry) throw httpError(404, 'not found');
  return page(entry.record.name);
}

export const siteRoutes = [
  ...Object.entries(TITLES).map(([path, title]) => ({ method: 'GET', path: `/${path}`, op: 'sitePage', auth: false, handler: () => page(title) })),
  { method: 'GET', path: '/s/:slug', op: 'shopPage', auth: false, handler: shopPage },
  { method: 'GET', path: '/:slug', op: 'shopPage', auth: false, handler: shopPage },
];
