// The geocoder's search and reverse answers (jsonv2 form) from a small
// gazetteer of places in Oman, in Arabic and English.
import { httpError } from '../http_util.js';

const PLACES = [
  { lat: 23.5957, lon: 58.5449, ar: { state: 'محافظة مسقط', county: 'ولاية مطرح', suburb: 'روي', name: 'روي' },
    en: { state: 'Muscat Governorate', county: 'Muttrah', suburb: 'Ruwi', name: 'Ruwi' } },
  { lat: 23.588, lon: 58.3829, ar: { state: 'محافظة مسقط', county: 'ولاية بوشر', suburb: 'الخوير', name: 'الخوير' },
    en: { state: 'Muscat Governorate', county: 'Bawshar', suburb: 'Al Khuwair', name: 'Al Khuwair' } },
  { lat: 23.6703, lon: 58.1891, ar: { state: 'محافظة مسقط', county: 'ولاية السيب', neighbourhood: 'الموالح', name: 'الموالح' },
    en: { state: 'Muscat Governorate', county: 'As Seeb', neighbourhood: 'Al Mawaleh', name: 'Al Mawaleh' } },
  { lat: 24.3474, lon: 56.7295, ar: { state: 'محافظة شمال الباطنة', city: 'صحار', village: 'الحمبار', name: 'صحار' },
    en: { state: 'North Al Batinah', city: 'Sohar', village: 'Al Hambar', name: 'Sohar' } },
  { lat: 22.9333, lon: 57.5333, ar: { state: 'محافظة الداخلية', town: 'نزوى', quarter: 'العقر', name: 'نزوى' },
    en: { state: 'Ad Dakhiliyah', town: 'Nizwa', quarter: 'Al Aqr', name: 'Nizwa' } },
  { lat: 17.0151, lon: 54.0924, ar: { state: 'محافظة ظفار', city: 'صلالة', suburb: 'الحافة', name: 'صلالة' },
    en: { state: 'Dhofar', city: 'Salalah', suburb: 'Al Haffa', name: 'Salalah' } },
];

function localized(place, language) {
  const names = language?.startsWith('en') ? place.en : place.ar;
  const { name, ...address } = names;
  const country = language?.startsWith('en') ? 'Oman' : 'عُمان';
  const parts = [name, address.county ?? address.city ?? address.town, address.state, country].filter(Boolean);
  return { address: { ...address, country, country_code: 'om' }, display_name: [...new Set(parts)].join(', '), name };
}

function hit(place, language, index) {
  const shown = localized(place, language);
  return { place_id: 1000 + index, lat: String(place.lat), lon: String(place.lon), category: 'place', type: 'suburb',
    name: shown.name, display_name: shown.display_name, address: shown.address };
}

function languageOf(query, req) {
  return query.get('accept-language') || req.headers['accept-language'] || 'ar';
}

function search({ query, req }) {
  if (query.get('format') !== 'jsonv2') throw httpError(400, 'format must be jsonv2');
  const q = (query.get('q') ?? '').trim().toLowerCase();
  const language = languageOf(query, req);
  const limit = Math.min(Number(query.get('limit') ?? 10) || 10, 50);
  if (!q) return [];
  const found = PLACES.map((place, i) => [place, i]).filter(([place]) =>
    [place.ar.name, place.en.name, place.ar.county, place.en.county, place.ar.state, place.en.state]
      .some((text) => text && text.toLowerCase().includes(q)));
  return found.slice(0, limit).map(([place, i]) => hit(place, language, i));
}

function reverse({ query, req }) {
  const lat = Number(query.get('lat'));
  const lon = Number(query.get('lon'));
  if (!Number.isFinite(lat) || !Number.isFinite(lon)) throw httpError(400, 'lat and lon are required');
  let best = null;
  for (const place of PLACES) {
    const distance = Math.hypot(place.lat - lat, place.lon - lon);
    if (distance < 0.5 && (!best || distance < best.distance)) best = { place, distance };
  }
  // Far from every known place (out at sea): the service's error object.
  if (!best) return { error: 'Unable to geocode' };
  const shown = localized(best.place, languageOf(query, req));
  return { place_id: 2000, lat: String(lat), lon: String(lon), display_name: shown.display_name, address: shown.address };
}

export const geocoderRoutes = [
  { method: 'GET', path: '/nominatim/search', op: 'geocoderSearch', auth: false, handler: search },
  { method: 'GET', path: '/nominatim/reverse', op: 'geocoderReverse', auth: false, handler: reverse },
];
