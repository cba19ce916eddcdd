// Map tiles: 256-pixel PNGs in a colour that follows the tile's coordinates,
// so tests can tell tiles apart.
import { buildPng } from '../documents.js';
import { bytes } from '../routes/files.js';
import { httpError } from '../http_util.js';

const cache = new Map();

function tile({ params }) {
  const [z, x, y] = [params.z, params.x, params.y.replace(/\.png$/, '')].map(Number);
  if (![z, x, y].every(Number.isInteger) || z < 0 || z > 19 || x < 0 || y < 0 || x >= 2 ** z || y >= 2 ** z) {
    throw httpError(404, 'no such tile');
  }
  const key = `${z}/${x}/${y}`;
  if (!cache.has(key)) {
    if (cache.size > 512) cache.clear();
    cache.set(key, buildPng({ width: 256, height: 256, rgb: [200 + (x % 40), 215 + (y % 30), 190 + (z * 3)] }));
  }
  return bytes(cache.get(key), 'image/png');
}

export const tileRoutes = [
  { method: 'GET', path: '/tiles/:z/:x/:y', op: 'tile', auth: false, handler: tile },
];
