// The one place that picks a request's transport: inside the host its HTTP
// service, outside it the page's own fetch.
import { hostFetch, isInHost, type HttpRequest } from './host';

/**
 * What only one transport gets: the host a priority, or headers the page's
 * fetch may not set; the page its cache mode. A side's own field wins.
 */
export interface TransportExtras {
  host?: HttpRequest;
  page?: RequestInit;
}

export function webRequest(url: string, request: HttpRequest, extras: TransportExtras = {}): Promise<Response> {
  if (isInHost()) return hostFetch(url, { ...request, ...extras.host });
  return fetch(url, { ...request, ...extras.page });
}
