// @vitest-environment node
// The geocoder functions against the back-end stand-in's geocoder, inside
// and outside the host.
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

const stand = vi.hoisted(() => ({ base: '', inHost: false }));
vi.mock('./map_config', () => ({
  get NOMINATIM_BASE() {
    return `${stand.base}/nominatim`;
  },
  GOOGLE_MAPS_BASE: 'https://www.google.com',
}));
vi.mock('../services/host', () => ({
  isInHost: () => stand.inHost,
  // The host's HTTP service passes the page's headers as given, User-Agent included.
  hostFetch: (url: string, request: { method: string; headers: Record<string, string> }) => fetch(url, request),
}));

import { APP_VERSION, siteBase } from '../services/config';
import {
  addressFromNominatim, mapsSearchLink, OMAN_VIEWBOX, placeFromNominatim, reverseGeocode, searchPlaces, stripAdminPrefix,
} from './geocoding';

interface Journaled {
  query: Record<string, string>;
  headers: Record<string, string>;
}
interface Dev {
  url: string;
  reset: () => Promise<void>;
  fail: (spec: object) => Promise<void>;
  requests: (match: object) => Promise<Journaled[]>;
  close: () => Promise<void>;
}
let dev: Dev;
const lastRequest = async (path: string) => (await dev.requests({ path })).at(-1)!;

beforeAll(async () => {
  // The stand-in is plain JavaScript outside the front end's sources.
  const control = await import('../../devserver/controls/control.js' as string);
  dev = await control.startDevServer({ port: 0 });
  stand.base = dev.url;
});
afterAll(() => dev?.close());
beforeEach(async () => {
  await dev.reset();
  stand.inHost = false;
});

describe('requests to the geocoder', () => {
  it('a search inside the host: parameters in order, the language header and the program User-Agent', async () => {
    stand.inHost = true;
    const places = await searchPlaces('  روي مطرح ', 'en');
    const request = await lastRequest('/nominatim/search');
    expect(Object.entries(request.query)).toEqual([
      ['format', 'jsonv2'], ['q', 'روي مطرح'], ['countrycodes', 'om'], ['addressdetails', '1'], ['limit', '6'],
      ['accept-language', 'en'], ['viewbox', OMAN_VIEWBOX], ['bounded', '0'],
    ]);
    expect(request.headers['user-agent']).toBe(`Kalvo Desktop/${APP_VERSION} (${siteBase})`);
    expect(request.headers['accept-language']).toBe('en');
    expect(request.headers.accept).toBe('application/json');
    expect(places).toEqual([]);
  });

  it('the query string is form-encoded: a blank as a plus, the commas of the box encoded', async () => {
    stand.inHost = true;
    const seen: string[] = [];
    const spy = vi.spyOn(globalThis, 'fetch').mockImplementation(async (url) => {
      seen.push(String(url));
      return new Response('[]', { status: 200 });
    });
    await searchPlaces('Al Khuwair');
    await reverseGeocode(23.5880004, 58.3829);
    spy.mockRestore();
    expect(seen[0]).toContain('q=Al+Khuwair');
    expect(seen[0]).toContain('viewbox=51.5%2C26.5%2C59.9%2C16.5');
    expect(seen[1]).toMatch(/\/reverse\?format=jsonv2&lat=23\.5880004&lon=58\.3829&addressdetails=1&accept-language=ar&zoom=18$/);
  });

  it('outside the host the browser sends its own User-Agent, and the results map to the four fields', async () => {
    const places = await searchPlaces('Ruwi', 'ar');
    expect((await lastRequest('/nominatim/search')).headers['user-agent']).not.toContain('Kalvo');
    expect(places).toEqual([{
      latitude: 23.5957, longitude: 58.5449, label: 'روي, ولاية مطرح, محافظة مسقط, عُمان',
      governorate: 'مسقط', wilayat: 'مطرح', area: 'روي', address: 'روي, ولاية مطرح, محافظة مسقط, عُمان',
    }]);
  });

  it('a reverse lookup gives the address parts; a point at sea gives none', async () => {
    expect(await reverseGeocode(24.35, 56.73, 'en')).toEqual({
      governorate: 'North Al Batinah', wilayat: 'Sohar', area: 'Al Hambar', address: 'Sohar, North Al Batinah, Oman',
    });
    expect(await reverseGeocode(20, 62)).toEqual({});
  });

  it.each([
    ['a failed status', { op: 'geocoderSearch', status: 500 }],
    ['a dropped connection', { op: 'geocoderSearch', drop: true }],
    ['a body that is not JSON', { op: 'geocoderSearch', status: 200, rawBody: '<html>' }],
    ['an answer that is not a list', { op: 'geocoderSearch', status: 200, body: { error: 'bad' } }],
  ])('%s gives no places', async (_name, failure) => {
    await dev.fail({ ...failure, times: 1 });
    expect(await searchPlaces('Ruwi')).toEqual([]);
  });

  it('a failed reverse lookup gives no parts; a one-character query sends nothing', async () => {
    await dev.fail({ op: 'geocoderReverse', status: 503, times: 1 });
    expect(await reverseGeocode(23.5957, 58.5449)).toEqual({});
    const before = (await dev.requests({ path: '/nominatim/search' })).length;
    expect(await searchPlaces(' ر ')).toEqual([]);
    expect((await dev.requests({ path: '/nominatim/search' })).length).toBe(before);
  });
});

describe('mapping answers', () => {
  it.each<[string, Record<string, string> | undefined, string | undefined, object]>([
    ['the governorate and wilayat words are removed', { state: 'محافظة مسقط', county: 'ولاية بوشر', suburb: 'الخوير' }, 'x',
      { governorate: 'مسقط', wilayat: 'بوشر', area: 'الخوير', address: 'x' }],
    ['a word alone stays whole', { state: 'محافظة', county: 'ولاية' }, undefined, { governorate: 'محافظة', wilayat: 'ولاية' }],
    ['city equal to state is no wilayat', { state: 'مسقط', city: 'مسقط' }, undefined, { governorate: 'مسقط' }],
    ['city different from state is the last choice', { state: 'Dhofar', city: 'Salalah', town: '' }, undefined, { governorate: 'Dhofar', wilayat: 'Salalah' }],
    ['a blank area candidate is taken and yields no area', { suburb: '  ', village: 'Al Hambar' }, undefined, {}],
    ['no address object: only the display name', undefined, 'Muscat, Oman', { address: 'Muscat, Oman' }],
  ])('%s', (_name, address, display, expected) => {
    expect(addressFromNominatim(address, display)).toEqual(expected);
  });

  it('rounds coordinates to 6 decimals and drops nothing but a leading word', () => {
    expect(placeFromNominatim({ lat: '23.5880004', lon: '58.38290051' })).toMatchObject({ latitude: 23.588, longitude: 58.382901 });
    expect(Number.isNaN(placeFromNominatim({ lon: '58' }).latitude)).toBe(true);
    expect(stripAdminPrefix(' محافظة مسقط')).toBe('محافظة مسقط');
    expect(stripAdminPrefix('محافظة\u00a0ولاية السيب')).toBe('السيب');
    expect(stripAdminPrefix('')).toBeUndefined();
    expect(mapsSearchLink(23.5957, 58.5449)).toBe('https://www.google.com/maps/search/?api=1&query=23.5957,58.5449');
  });
});
