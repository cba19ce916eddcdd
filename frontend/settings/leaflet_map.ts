// The picker's map on Leaflet with OpenStreetMap raster tiles. This module
// and the style sheet it carries load on the picker's first opening only.
import { control, divIcon, map as leafletMap, marker, tileLayer, type Marker } from 'leaflet';
import leafletCss from 'leaflet/dist/leaflet.css?inline';
import { OSM_COPYRIGHT_URL, TILE_SUBDOMAINS, TILE_URL_TEMPLATE } from './map_config';
import type { MapPoint, ShopMap, ShopMapOptions } from './map_view';

const SETTLE_DELAYS_MS = [50, 250, 600];

function ensureStyles(): void {
  if (document.querySelector('style[data-leaflet]')) return;
  const style = document.createElement('style');
  style.dataset.leaflet = '';
  style.textContent = leafletCss;
  document.head.appendChild(style);
}

export function makePinIcon() {
  return divIcon({
    className: 'shop-map-pin',
    html: '<span class="shop-map-pin-dot"></span>',
    iconSize: [22, 28],
    iconAnchor: [11, 22],
  });
}

const pointOf = (at: { lat: number; lng: number }): MapPoint => ({ latitude: at.lat, longitude: at.lng });

export function createShopMap(options: ShopMapOptions): ShopMap {
  ensureStyles();
  const { container } = options;
  container.dir = 'ltr';
  const map = leafletMap(container, { zoomControl: false, attributionControl: true });
  map.setView([options.center.latitude, options.center.longitude], options.zoom);
  tileLayer(TILE_URL_TEMPLATE, {
    subdomains: TILE_SUBDOMAINS,
    maxZoom: 19,
    crossOrigin: 'anonymous',
    attribution: `&copy; <a href="${OSM_COPYRIGHT_URL}">OpenStreetMap</a>`,
  }).addTo(map);
  control.zoom({ position: 'topright' }).addTo(map);

  let removed = false;
  let pin: Marker | null = null;
  const timers: ReturnType<typeof setTimeout>[] = [];
  const measure = () => {
    if (!removed) map.invalidateSize({ animate: false });
  };
  const observer = typeof ResizeObserver === 'function' ? new ResizeObserver(measure) : null;
  observer?.observe(container);

  map.on('click', (event) => options.onClick(pointOf(event.latlng)));
  map.whenReady(() => {
    for (const delay of SETTLE_DELAYS_MS) timers.push(setTimeout(measure, delay));
    measure();
    options.onReady();
  });

  return {
    placePin(point) {
      const at: [number, number] = [point.latitude, point.longitude];
      if (pin) {
        pin.setLatLng(at);
        return;
      }
      pin = marker(at, { draggable: true, icon: makePinIcon() }).addTo(map);
      const placed = pin;
      placed.on('dragend', () => options.onPinDragEnd(pointOf(placed.getLatLng())));
    },
    flyTo(point, zoom, seconds) {
      if (!removed) map.flyTo([point.latitude, point.longitude], zoom, { duration: seconds });
    },
    remove() {
      if (removed) return;
      removed = true;
      timers.forEach(clearTimeout);
      observer?.disconnect();
      pin = null;
      map.remove();
    },
  };
}
