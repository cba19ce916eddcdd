// Place search and reverse lookups on the Nominatim geocoder, mapped onto the
// store's four address fields. Nothing here fails: a failure gives no places
// or no address parts.
import { APP_VERSION, siteBase } from '../services/config';
import { webRequest } from '../services/web_request';
import { GOOGLE_MAPS_BASE, NOMINATIM_BASE } from './map_config';

export type GeoLanguage = 'ar' | 'en';

export const OMAN_VIEWBOX = '51.5,26.5,59.9,16.5';

export interface AddressParts {
  governorate?: string;
  wilayat?: string;
  area?: string;
  address?: string;
}

export interface GeoPlace extends AddressParts {
  latitude: number;
  longitude: number;
  label: string;
}

type NominatimAddress = Record<string, unknown>;
interface NominatimHit {
  lat?: unknown;
  lon?: unknown;
  display_name?: unknown;
  address?: unknown;
}

export const geocoderUserAgent = () => `Kalvo Desktop/${APP_VERSION} (${siteBase})`;

export const round6 = (n: number) => Math.round(n * 1e6) / 1e6;

const nonEmpty = (value: unknown): value is string => typeof value === 'string' && value !== '';

/** The text without a leading governorate or wilayat word; absent when nothing is left. */
export function stripAdminPrefix(text: string | null | undefined): string | undefined {
  if (!text) return undefined;
  const stripped = text.replace(/^محافظة\s+/u, '').replace(/^ولاية\s+/u, '').trim();
  return stripped || undefined;
}

function firstOf(address: NominatimAddress, keys: string[]): string | undefined {
  for (const key of keys) {
    const value = address[key];
    if (nonEmpty(value)) return value;
  }
  return undefined;
}

export function addressFromNominatim(address: unknown, displayName: unknown): AddressParts {
  const parts: AddressParts = {};
  if (address && typeof address === 'object') {
    const a = address as NominatimAddress;
    const state = nonEmpty(a.state) ? a.state : undefined;
    const city = nonEmpty(a.city) && a.city !== a.state ? a.city : undefined;
    const governorate = stripAdminPrefix(state);
    const wilayat = stripAdminPrefix(firstOf(a, ['county', 'city_district', 'town', 'municipality']) ?? city);
    const area = stripAdminPrefix(firstOf(a, ['suburb', 'neighbourhood', 'neighborhood', 'quarter', 'village', 'hamlet']));
    if (governorate !== undefined) parts.governorate = governorate;
    if (wilayat !== undefined) parts.wilayat = wilayat;
    if (area !== undefined) parts.area = area;
  }
  if (typeof displayName === 'string') parts.address = displayName;
  return parts;
}

const decimal = (value: unknown) =>
  typeof value === 'number' || (typeof value === 'string' && value.trim() !== '') ? Number(value) : NaN;

export function placeFromNominatim(hit: NominatimHit): GeoPlace {
  return {
    latitude: round6(decimal(hit.lat)),
    longitude: round6(decimal(hit.lon)),
    label: typeof hit.display_name === 'string' ? hit.display_name : '',
    ...addressFromNominatim(hit.address, hit.display_name),
  };
}

/** One GET on the geocoder: the parsed JSON answer, or null for any failure. */
export async function geocoderGet(url: string, language: GeoLanguage, signal?: AbortSignal): Promise<unknown> {
  const headers: Record<string, string> = { Accept: 'application/json', 'Accept-Language': language };
  try {
    // The host is given no abort signal: an abandoned request runs to its
    // end and the caller drops its answer. The page's fetch sets its own
    // User-Agent.
    const response = await webRequest(url, { method: 'GET', headers }, {
      host: { headers: { ...headers, 'User-Agent': geocoderUserAgent() } },
      page: { signal },
    });
    if (response.status < 200 || response.status > 299) return null;
    return JSON.parse(await response.text());
  } catch {
    return null;
  }
}

const query = (pairs: [string, string][]) => new URLSearchParams(pairs).toString();

export async function searchPlaces(text: string, language: GeoLanguage = 'ar', signal?: AbortSignal): Promise<GeoPlace[]> {
  const q = text.trim();
  if (Array.from(q).length < 2) return [];
  const url = `${NOMINATIM_BASE}/search?${query([
    ['format', 'jsonv2'], ['q', q], ['countrycodes', 'om'], ['addressdetails', '1'], ['limit', '6'],
    ['accept-language', language], ['viewbox', OMAN_VIEWBOX], ['bounded', '0'],
  ])}`;
  const answer = await geocoderGet(url, language, signal);
  if (!Array.isArray(answer)) return [];
  return answer
    .map((hit) => placeFromNominatim(hit && typeof hit === 'object' ? (hit as NominatimHit) : {}))
    .filter((place) => Number.isFinite(place.latitude) && Number.isFinite(place.longitude));
}

export async function reverseGeocode(
  latitude: number,
  longitude: number,
  language: GeoLanguage = 'ar',
  signal?: AbortSignal,
): Promise<AddressParts> {
  const url = `${NOMINATIM_BASE}/reverse?${query([
    ['format', 'jsonv2'], ['lat', String(latitude)], ['lon', String(longitude)], ['addressdetails', '1'],
    ['accept-language', language], ['zoom', '18'],
  ])}`;
  const answer = await geocoderGet(url, language, signal);
  if (answer === null || typeof answer !== 'object') return {};
  const { address, display_name: displayName } = answer as NominatimHit;
  return addressFromNominatim(address, displayName);
}

export function mapsSearchLink(latitude: number, longitude: number): string {
  return `${GOOGLE_MAPS_BASE}/maps/search/?api=1&query=${latitude},${longitude}`;
}
