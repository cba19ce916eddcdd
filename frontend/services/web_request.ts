// The one place that picks a request's transport: inside the host its HTTP
// service, outside it the page's own fetch.
import { hostFetch, isInHost, type HostRequest } from './host';

export interface WebRequest {
  method?: string;
  headers?: Record<string, string>;
  body?: string;
  signal?: AbortSignal;
}

/**
 * What only one transport gets: the host a priority, or headers the page's
 * fetch may not set; the page its cache mode. A side's own field wins.
 */
export interface TransportExtras {
  host?: Partial<HostRequest>;
  page?: RequestInit;
}

export function webRequest(url: string, request: WebRequest, extras: TransportExtras = {}): Promise<Response> {
  if (isInHost()) return hostFetch(url, { ...request, ...extras.host });
  return fetch(url, { ...request, ...extras.page });
}
