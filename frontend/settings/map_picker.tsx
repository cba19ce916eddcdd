// The store-location field: a trigger showing the coordinates, and a dialog
// with the map, a place search, the current position and the address read
// back for the chosen point.
import { useEffect, useRef, useState } from 'preact/hooks';
import { useLanguage } from '../i18n/language';
import { openUrl } from '../services/host';
import { Button } from '../ui/kit';
import { Modal } from '../ui/modal';
import { Icons } from '../ui/icons';
import { mapsSearchLink, reverseGeocode, round6, searchPlaces, type AddressParts, type GeoPlace } from './geocoding';
import { loadShopMap, type MapPoint, type ShopMap } from './map_view';

export interface PickedLocation extends AddressParts {
  latitude: number;
  longitude: number;
}

export const DEFAULT_MAP_CENTER: MapPoint = { latitude: 23.588, longitude: 58.3829 };
export const MAP_START_DELAY_MS = 120;
export const SEARCH_PAUSE_MS = 450;
const GEOLOCATION_TIMEOUT_MS = 12_000;

const isCoordinate = (n: number | null | undefined): n is number => typeof n === 'number' && Number.isFinite(n);

interface PickerProps {
  latitude: number | null | undefined;
  longitude: number | null | undefined;
  onPick: (location: PickedLocation) => void;
  disabled?: boolean;
}

export function MapLocationPicker({ latitude, longitude, onPick, disabled }: PickerProps) {
  const { t } = useLanguage();
  const [open, setOpen] = useState(false);
  const hasLocation = isCoordinate(latitude) && isCoordinate(longitude);
  const initial = hasLocation ? { latitude, longitude } : null;
  return (
    <>
      <button type="button" class="map-trigger" disabled={disabled} onClick={() => setOpen(true)}>
        <span class="map-trigger__tile">{Icons.pickup({ size: 15 })}</span>
        <span class="map-trigger__text">
          <span class="map-trigger__title">{t(hasLocation ? 'component.change_location' : 'component.pick_location')}</span>
          <span class="map-trigger__detail" dir={hasLocation ? 'ltr' : undefined}>
            {hasLocation ? `${latitude.toFixed(5)}, ${longitude.toFixed(5)}` : t('component.map_hint')}
          </span>
        </span>
      </button>
      {open && <MapDialog initial={initial} onClose={() => setOpen(false)} onPick={onPick} />}
    </>
  );
}

function MapDialog({ initial, onClose, onPick }: { initial: MapPoint | null; onClose: () => void; onPick: (location: PickedLocation) => void }) {
  const { t, language } = useLanguage();
  const [message, setMessage] = useState('');
  const [reading, setReading] = useState(false);
  const [locating, setLocating] = useState(false);
  const [selection, setSelection] = useState<PickedLocation | null>(null);
  const [query, setQuery] = useState('');
  const [results, setResults] = useState<GeoPlace[]>([]);
  const [searching, setSearching] = useState(false);
  const [mapReady, setMapReady] = useState(false);

  const containerRef = useRef<HTMLDivElement>(null);
  const mapRef = useRef<ShopMap | null>(null);
  const latest = useRef<PickedLocation | null>(null);
  const openRef = useRef(true);
  const readSeq = useRef(0);
  const locateSeq = useRef(0);
  const languageRef = useRef(language);
  languageRef.current = language;
  const initialRef = useRef(initial);

  const select = (picked: PickedLocation) => {
    latest.current = picked;
    setSelection(picked);
  };

  // Only the latest read started applies: a read overtaken by another read,
  // by a search pick or by closing the dialog is dropped when it returns.
  const readAddress = async (point: MapPoint) => {
    const seq = ++readSeq.current;
    setReading(true);
    setMessage('');
    const parts = await reverseGeocode(point.latitude, point.longitude, languageRef.current);
    if (seq !== readSeq.current || !openRef.current) return;
    select({ latitude: round6(point.latitude), longitude: round6(point.longitude), ...parts });
    setReading(false);
  };
  const readRef = useRef(readAddress);
  readRef.current = readAddress;

  const supersedeReads = () => {
    readSeq.current += 1;
    setReading(false);
  };

  useEffect(() => {
    let cancelled = false;
    void loadShopMap().catch(() => {});
    const timer = setTimeout(() => {
      void loadShopMap().then((create) => {
        const container = containerRef.current;
        if (cancelled || !container || mapRef.current) return;
        const start = initialRef.current;
        const map = create({
          container,
          center: start ?? DEFAULT_MAP_CENTER,
          zoom: start ? 16 : 12,
          onClick: (point) => {
            mapRef.current?.placePin(point);
            void readRef.current(point);
          },
          onPinDragEnd: (point) => void readRef.current(point),
          onReady: () => {
            if (!cancelled) setMapReady(true);
          },
        });
        mapRef.current = map;
        if (start) {
          map.placePin(start);
          select({ latitude: round6(start.latitude), longitude: round6(start.longitude) });
        }
      }, () => {});
    }, MAP_START_DELAY_MS);
    return () => {
      cancelled = true;
      openRef.current = false;
      readSeq.current += 1;
      locateSeq.current += 1;
      clearTimeout(timer);
      mapRef.current?.remove();
      mapRef.current = null;
    };
  }, []);

  useEffect(() => {
    const q = query.trim();
    if (Array.from(q).length < 2) {
      setResults([]);
      setSearching(false);
      return undefined;
    }
    const controller = new AbortController();
    setSearching(true);
    const timer = setTimeout(() => {
      void searchPlaces(q, language, controller.signal).then((places) => {
        if (controller.signal.aborted) return;
        setResults(places);
        setSearching(false);
      });
    }, SEARCH_PAUSE_MS);
    return () => {
      clearTimeout(timer);
      controller.abort();
    };
  }, [query, language]);

  const choosePlace = (place: GeoPlace) => {
    const point = { latitude: place.latitude, longitude: place.longitude };
    mapRef.current?.flyTo(point, 17, 0.4);
    mapRef.current?.placePin(point);
    supersedeReads();
    const { label: _label, ...picked } = place;
    select(picked);
    setQuery('');
    setResults([]);
  };

  const locate = () => {
    const geo = typeof navigator !== 'undefined' ? navigator.geolocation : undefined;
    if (!geo) {
      setMessage('component.geo_unsupported');
      return;
    }
    const seq = ++locateSeq.current;
    setLocating(true);
    setMessage('');
    geo.getCurrentPosition(
      (position) => {
        if (seq !== locateSeq.current) return;
        const point = { latitude: position.coords.latitude, longitude: position.coords.longitude };
        mapRef.current?.flyTo(point, 17, 0.45);
        mapRef.current?.placePin(point);
        void readAddress(point).then(() => {
          if (seq === locateSeq.current) setLocating(false);
        });
      },
      () => {
        if (seq !== locateSeq.current) return;
        setLocating(false);
        setMessage('component.geo_denied');
      },
      { enableHighAccuracy: true, timeout: GEOLOCATION_TIMEOUT_MS },
    );
  };

  const confirm = () => {
    if (latest.current) onPick(latest.current);
    onClose();
  };
  const openInMaps = () => {
    const at = latest.current;
    if (at) void openUrl(mapsSearchLink(at.latitude, at.longitude)).catch(() => {});
  };

  const status = message
    ? t(message)
    : reading
      ? t('component.reading_address')
      : selection
        ? `${selection.latitude}, ${selection.longitude}`
        : t('component.no_location');

  return (
    <Modal class="shop-map-backdrop">
      <div class="shop-map-dialog" role="dialog" aria-modal="true" aria-label={t('component.library_location')}>
        <div class="shop-map-head">
          <div class="shop-map-head__text">
            <h2 class="shop-map-head__title">{t('component.library_location')}</h2>
            <p class="shop-map-head__hint">{t('component.map_hint')}</p>
          </div>
          <button type="button" class="shop-map-close" aria-label={t('component.close')} onClick={onClose}>
            {Icons.x({ size: 16 })}
          </button>
        </div>
        <div class="shop-map-toolbar-row">
          <div class="shop-map-search shop-map-search-inline">
            <input
              type="search"
              dir={language === 'ar' ? 'rtl' : 'ltr'}
              autocomplete="off"
              placeholder={t('component.search_place')}
              value={query}
              onInput={(event) => setQuery((event.target as HTMLInputElement).value)}
              // The web view's own handling of Escape in a search field empties it.
              onKeyDown={(event) => {
                if (event.key === 'Escape') event.preventDefault();
              }}
            />
            {searching && <span class="shop-map-search-busy">{t('component.locating')}</span>}
            {results.length > 0 && (
              <ul class="shop-map-results">
                {results.map((place, i) => (
                  <li key={`${i}:${place.latitude},${place.longitude}`}>
                    <button type="button" onClick={() => choosePlace(place)}>{place.label}</button>
                  </li>
                ))}
              </ul>
            )}
          </div>
          <Button variant="secondary" class="shop-map-locate" disabled={locating} onClick={locate}>
            {Icons.pickup({ size: 13 })}
            {t(locating ? 'component.locating' : 'component.my_location')}
          </Button>
        </div>
        <div class="shop-map-stack">
          <div ref={containerRef} class="shop-map-canvas" dir="ltr" role="application" aria-label={t('component.library_location')} />
          {!mapReady && <div class="shop-map-boot">{t('component.locating')}</div>}
        </div>
        <div class="shop-map-status">
          {selection && (
            <Button variant="secondary" class="shop-map-status__maps" onClick={openInMaps}>
              {t('component.open_in_maps')}
            </Button>
          )}
          <span class="shop-map-status__text" dir={!message && !reading && selection ? 'ltr' : undefined}>{status}</span>
        </div>
        <div class="shop-map-actions">
          <Button variant="secondary" class="shop-map-actions__cancel" onClick={onClose}>{t('component.cancel')}</Button>
          <Button class="shop-map-actions__confirm" disabled={!selection || reading} onClick={confirm}>
            {t('component.confirm_location')}
          </Button>
        </div>
      </div>
    </Modal>
  );
}
