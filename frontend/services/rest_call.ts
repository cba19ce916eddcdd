// The authenticated REST call and the pairing calls; a failure carries the
// operator's text and the back end's status.
import { apiRoot } from './config';
import { responseErrorText, toNetworkError } from './error_texts';
import type { HttpRequest } from './host';
import { timedFetch } from './timed_request';

/** An error whose text already is a user text; `status` is the back end's answer, none for the network. */
export type RequestError = Error & { status: number | null };

function requestError(message: string, status: number | null): RequestError {
  return Object.assign(new Error(message), { status });
}

async function send(path: string, headers: Record<string, string>, request: HttpRequest): Promise<Response> {
  let response: Response;
  try {
    response = await timedFetch(`${apiRoot}${path}`, {
      method: request.method ?? 'GET',
      headers,
      body: request.body,
      signal: request.signal,
    });
  } catch (error) {
    const failure = toNetworkError(error);
    throw requestError(failure.message, null);
  }
  if (response.status < 200 || response.status > 299) {
    throw requestError(await responseErrorText(response), response.status);
  }
  return response;
}

const refusalWatchers = new Set<(token: string) => void>();

/**
 * Calls `watcher` with the token of every authenticated call that the back
 * end refused (401 or 403), so that the session can find out whether the
 * device is still known; returns the way to stop.
 */
export function watchTokenRefusals(watcher: (token: string) => void): () => void {
  refusalWatchers.add(watcher);
  return () => refusalWatchers.delete(watcher);
}

function tokenRefused(token: string): void {
  for (const watcher of Array.from(refusalWatchers)) {
    try {
      watcher(token);
    } catch {
      // a watcher never disturbs the call's own failure
    }
  }
}

/** An authenticated REST call: the parsed JSON body, or nothing for 204 and empty bodies. */
export async function authedRequest<T = unknown>(path: string, token: string, request: HttpRequest = {}): Promise<T | undefined> {
  let response: Response;
  try {
    response = await send(path, { 'Content-Type': 'application/json', 'X-Device-Token': token }, request);
  } catch (error) {
    if (isStatusFailure(error) && (error.status === 401 || error.status === 403)) tokenRefused(token);
    throw error;
  }
  if (response.status === 204) return undefined;
  const text = await response.text();
  if (text === '') return undefined;
  return JSON.parse(text) as T;
}

/** The pairing calls: no token, and the answer is always JSON. */
export async function publicRequest<T = unknown>(path: string, request: HttpRequest = {}): Promise<T> {
  const response = await send(path, { 'Content-Type': 'application/json' }, request);
  return JSON.parse(await response.text()) as T;
}

/**
 * True when a request got no answer (refused, cut, timed out): the back end
 * may still have carried it out, so what it did is to be read again.
 */
export function isNoAnswerFailure(error: unknown): error is RequestError {
  return error instanceof Error && (error as Partial<RequestError>).status === null;
}

/** True when the failure came from an answer of the back end (a status), not from the network. */
export function isStatusFailure(error: unknown): error is RequestError {
  return error instanceof Error && typeof (error as Partial<RequestError>).status === 'number';
}
