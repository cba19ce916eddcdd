// Print jobs: a dispatch or retry makes one job per document of the order and
// sends it to the shop's device; the device's reports move the order on.
// Jobs that find no connected device wait and go out when one connects.
import { newId } from './state.js';

export const TERMINAL_STATUSES = ['collected', 'completed', 'cancelled'];

export function jobDocumentUrl(state, base, job) {
  return state.document.url ?? `${base}/files/jobs/${encodeURIComponent(job.print_job_id)}.pdf`;
}

export function jobPayload(state, base, job) {
  return {
    print_job_id: job.print_job_id,
    idempotency_key: job.idempotency_key,
    order_id: job.order_id,
    document_url: jobDocumentUrl(state, base, job),
    printer_os_name: job.printer_os_name,
    settings: job.settings,
  };
}

// `realtime.deliver(storeId, deviceId, type, payload)` gives true when sent.
export function createJobs(state, order, kind) {
  const batch = newId(state, 'job', 'batch_');
  const jobs = (order.items ?? []).map((item, index) => {
    const id = newId(state, 'job', 'pj-');
    const job = {
      print_job_id: id,
      idempotency_key: `${order.id}:${kind}:${id}`,
      order_id: order.id,
      store_id: order.store_id,
      batch,
      item_index: index,
      printer_os_name: order.printer_os_name ?? null,
      settings: { copies: item.copies ?? 1, sides: item.sides ?? 'single' },
      kind,
      status: 'pending',
      reason_message: null,
      created_at: new Date().toISOString(),
    };
    state.jobs.set(id, job);
    return job;
  });
  return jobs;
}

export function sendJob(state, base, realtime, job, deviceId) {
  const sent = realtime.deliver(job.store_id, deviceId, 'print.dispatch', jobPayload(state, base, job));
  if (sent) job.status = 'sent';
  return sent;
}

export function dispatchOrder(state, base, realtime, order, kind, deviceId) {
  // A new dispatch replaces the order's jobs still open, so that a device
  // connecting later is not sent both.
  for (const job of state.jobs.values()) {
    if (job.order_id === order.id && ['pending', 'sent'].includes(job.status)) job.status = 'superseded';
  }
  const jobs = createJobs(state, order, kind);
  let sent = 0;
  for (const job of jobs) if (sendJob(state, base, realtime, job, deviceId)) sent += 1;
  order.status = sent ? 'printing' : 'queued';
  return { jobs: jobs.map((j) => j.print_job_id), delivered: sent };
}

// Jobs waiting for a device (or sent and never answered) go out again, with
// their own idempotency keys, when a device of the shop connects.
export function resendOpenJobs(state, base, realtime, device) {
  for (const job of state.jobs.values()) {
    if (job.store_id !== device.storeId || !['pending', 'sent'].includes(job.status)) continue;
    if (sendJob(state, base, realtime, job, device.id)) {
      const order = state.orders.find((o) => o.id === job.order_id);
      if (order && order.status === 'queued') order.status = 'printing';
    }
  }
}

function batchDone(state, job) {
  return [...state.jobs.values()].filter((j) => j.batch === job.batch).every((j) => j.status === 'completed');
}

// A report from a device: "print.completed" or "print.failed". Reports for
// another shop's job, an unknown job or a job already settled change nothing.
export function applyPrintReport(state, device, type, payload) {
  const job = state.jobs.get(String(payload?.print_job_id ?? ''));
  if (!job || job.store_id !== device.storeId || job.status === 'completed') return 'ignored';
  // A replaced job's outcome is noted but no longer moves the order.
  const order = job.status === 'superseded' ? null : state.orders.find((o) => o.id === job.order_id);
  if (type === 'print.completed') {
    job.status = 'completed';
    if (order && !TERMINAL_STATUSES.includes(order.status) && batchDone(state, job)) {
      const finishing = (order.items ?? []).some((i) => (Array.isArray(i.finishing) ? i.finishing.length : i.finishing));
      order.status = finishing ? 'awaiting_finishing' : 'ready';
    }
    return 'completed';
  }
  job.status = 'failed';
  job.reason_message = typeof payload?.reason_message === 'string' ? payload.reason_message : null;
  if (order && !TERMINAL_STATUSES.includes(order.status)) order.status = 'failed';
  return 'failed';
}
