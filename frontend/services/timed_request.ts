// A request with a timer, by whichever transport the page has; every outcome
// is reported to the connection monitor.
import { REQUEST_TIMEOUT_MS } from './config';
import { connectionMonitor } from './connection_monitor';
import type { HttpRequest } from './host';
import { webRequest } from './web_request';

function report(success: boolean): void {
  try {
    if (success) connectionMonitor.reportNetworkSuccess();
    else connectionMonitor.reportNetworkFailure();
  } catch {
    // the monitor never disturbs a request
  }
}

/** A request with a timer; any answer counts as reachable, only transport failures throw. */
export async function timedFetch(url: string, request: HttpRequest = {}, timeoutMs: number = REQUEST_TIMEOUT_MS): Promise<Response> {
  const controller = new AbortController();
  const callerSignal = request.signal;
  const onAbort = () => controller.abort();
  if (callerSignal) {
    if (callerSignal.aborted) controller.abort();
    else callerSignal.addEventListener('abort', onAbort, { once: true });
  }
  const timer = setTimeout(() => controller.abort(), timeoutMs);
  try {
    const response = await webRequest(url, { method: request.method, headers: request.headers, body: request.body, signal: controller.signal });
    report(true);
    return response;
  } catch (error) {
    report(false);
    throw error;
  } finally {
    clearTimeout(timer);
    callerSignal?.removeEventListener('abort', onAbort);
  }
}
