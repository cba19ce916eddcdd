// Addresses of the map's outside services. The development build points
// them at the local back-end stand-in, which also plays the tile server and
// the geocoder, so that nothing reaches the internet.
import { apiBase } from '../services/config';

const STAND_IN = apiBase;

export const NOMINATIM_BASE: string = __DEV_BACKEND__ ? `${STAND_IN}/nominatim` : 'https://nominatim.openstreetmap.org';
export const TILE_URL_TEMPLATE: string = __DEV_BACKEND__
  ? `${STAND_IN}/tiles/{z}/{x}/{y}.png`
  : 'https://{s}.tile.openstreetmap.org/{z}/{x}/{y}.png';
export const TILE_SUBDOMAINS = ['a', 'b', 'c'];
export const OSM_COPYRIGHT_URL = 'https://www.openstreetmap.org/copyright';
export const GOOGLE_MAPS_BASE = 'https://www.google.com';
