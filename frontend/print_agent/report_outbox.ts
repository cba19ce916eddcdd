// Outcome reports of print jobs wait here until the channel can carry them:
// the back end keeps an unreported order "printing" and dispatches it again,
// and the operator, seeing it stuck, prints it a second time.
import { sendChannelMessage } from './channel_socket';
import type { JobId } from './job_rules';

// Far more than a burst of jobs while the channel is down; past it the
// oldest report goes, and the back end's next dispatch of that job is
// answered from the ledger instead.
export const OUTBOX_LIMIT = 200;

export interface OutcomeReport {
  type: 'print.completed' | 'print.failed';
  payload: { print_job_id?: JobId | null } & Record<string, unknown>;
  // the job's key when its outcome is kept in the ledger
  key: string | null;
  // the pairing whose channel the job came on: only that channel carries it
  pairing: string;
  // a failure the operator has not been told about yet
  notify: string | null;
}

const waiting: OutcomeReport[] = [];

const sameJob = (a: OutcomeReport, b: OutcomeReport) => a.pairing === b.pairing
  && a.payload.print_job_id !== undefined && a.payload.print_job_id !== null && a.payload.print_job_id === b.payload.print_job_id;

/** Queues a report; a newer report of the same job replaces the one waiting. */
export function queueReport(report: OutcomeReport): void {
  const index = waiting.findIndex((w) => sameJob(w, report));
  if (index >= 0) {
    const [earlier] = waiting.splice(index, 1);
    report = { ...report, notify: report.notify ?? earlier.notify };
  }
  waiting.push(report);
  if (waiting.length > OUTBOX_LIMIT) waiting.splice(0, waiting.length - OUTBOX_LIMIT);
}

/**
 * Sends what waits for `pairing`, in order, for as long as the channel takes
 * it. Reports of another pairing (the device was signed out and paired with
 * a shop since) are dropped: that channel is gone for good, and this one is
 * another shop's.
 */
export function flushReports(pairing: string, onSent: (report: OutcomeReport) => void): number {
  let sent = 0;
  for (let i = waiting.length - 1; i >= 0; i--) if (waiting[i].pairing !== pairing) waiting.splice(i, 1);
  while (waiting.length > 0) {
    const report = waiting[0];
    if (!sendChannelMessage(report.type, report.payload)) break;
    waiting.shift();
    sent += 1;
    try {
      onSent(report);
    } catch {
      // what follows a sent report never holds back the next one
    }
  }
  return sent;
}

export function waitingReports(): readonly OutcomeReport[] {
  return waiting;
}
