// Documents the stand-in serves itself: order files (preview), print-job
// documents (download for printing), receipts and the shop logo. Like a
// storage bucket's links they carry no device token.
import { buildPdf, buildPng } from '../documents.js';
import { httpError } from '../http_util.js';
import { documentBody } from '../controls/print_road_faults.js';

const padded = new Map(); // size -> PDF bytes

export function bytes(data, type, status = 200) {
  return { __bytes: data, type, status };
}

function fileFor(name, pages, title) {
  if (/\.png$/i.test(name ?? '')) return bytes(buildPng({ rgb: [34, 197, 94] }), 'image/png');
  if (/\.jpe?g$/i.test(name ?? '')) return bytes(buildPng({ rgb: [234, 179, 8] }), 'image/png');
  return bytes(buildPdf({ title, pages: pages ?? 1 }), 'application/pdf');
}

function orderFile({ state, params }) {
  const order = state.orders.find((o) => o.id === params.id);
  const item = order?.items?.[Number(params.index)];
  if (!item) throw httpError(404, 'file not found');
  return fileFor(item.filename, item.page_count, `Order ${order.order_number ?? order.id} - ${item.filename}`);
}

function jobDocument({ state, params, res }) {
  const id = params.file.replace(/\.pdf$/, '');
  const job = state.jobs.get(id);
  if (!job) throw httpError(404, 'document not found');
  const instead = documentBody(state.document.body, res, state.document);
  if (instead) return instead;
  if (state.document.status) return bytes(Buffer.from(`document status ${state.document.status}`), 'text/plain', state.document.status);
  if (state.document.size) {
    if (!padded.has(state.document.size)) {
      padded.clear(); // one padded document at a time is enough
      padded.set(state.document.size, buildPdf({ title: 'Kalvo large test document', size: state.document.size }));
    }
    return bytes(padded.get(state.document.size), 'application/pdf');
  }
  const order = state.orders.find((o) => o.id === job.order_id);
  const item = order?.items?.[job.item_index];
  return fileFor(item?.filename, item?.page_count, `Print job ${id}`);
}

function receiptFile({ state, params }) {
  const payment = state.payments.find((p) => p.id === params.id);
  const attempt = payment?.attempts?.[Number(params.index)];
  if (!attempt) throw httpError(404, 'receipt not found');
  const pdf = /pdf/.test(attempt.mime_type ?? '') || /\.pdf$/i.test(attempt.filename ?? '');
  return pdf ? bytes(buildPdf({ title: `Transfer receipt ${payment.order_number}` }), 'application/pdf')
    : bytes(buildPng({ width: 120, height: 200, rgb: [226, 232, 240] }), 'image/png');
}

export const fileRoutes = [
  { method: 'GET', path: '/files/orders/:id/:index/:name', op: 'orderFile', auth: false, handler: orderFile },
  { method: 'GET', path: '/files/jobs/:file', op: 'jobDocument', auth: false, handler: jobDocument },
  { method: 'GET', path: '/files/receipts/:id/:index/:name', op: 'receiptFile', auth: false, handler: receiptFile },
  { method: 'GET', path: '/files/logo.png', op: 'logo', auth: false, handler: () => bytes(buildPng({ width: 96, height: 96, rgb: [249, 115, 22] }), 'image/png') },
];
