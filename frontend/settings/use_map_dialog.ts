// The location dialog's state: the map, started a moment after the dialog
// opens; the place search; the address read back for the chosen point; the
// current position.
import { useEffect, useRef, useState } from 'preact/hooks';
import { useLanguage } from '../i18n/language';
import { openUrl } from '../services/host';
import { useLoader } from '../services/use_loader';
import { useMounted } from '../services/use_mounted';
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

/** The places found for the query, searched once typing pauses; a newer query aborts the search before it. */
function usePlaceSearch(query: string) {
  const { language } = useLanguage();
  const [results, setResults] = useState<GeoPlace[]>([]);
  const [searching, setSearching] = useState(false);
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
  return { results, setResults, searching };
}

export function useMapDialog(initial: MapPoint | null, onPick: (location: PickedLocation) => void, onClose: () => void) {
  const { t, language } = useLanguage();
  const shown = useMounted();
  const [message, setMessage] = useState('');
  const [reading, setReading] = useState(false);
  const [locating, setLocating] = useState(false);
  const [selection, setSelection] = useState<PickedLocation | null>(null);
  const [query, setQuery] = useState('');
  const [mapReady, setMapReady] = useState(false);
  const { results, setResults, searching } = usePlaceSearch(query);

  const containerRef = useRef<HTMLDivElement>(null);
  const mapRef = useRef<ShopMap | null>(null);
  const latest = useRef<PickedLocation | null>(null);
  const initialRef = useRef(initial);

  const select = (picked: PickedLocation) => {
    latest.current = picked;
    setSelection(picked);
  };

  // Only the latest read started applies: a read overtaken by another read,
  // by a search pick or by closing the dialog is dropped when it returns.
  const reads = useLoader<AddressParts, MapPoint>({
    rule: 'latest-start',
    read: (point) => (point ? reverseGeocode(point.latitude, point.longitude, language) : null),
    start: () => {
      setReading(true);
      setMessage('');
    },
    apply: (parts, point) => {
      select({ latitude: round6(point!.latitude), longitude: round6(point!.longitude), ...parts });
      setReading(false);
    },
  });
  const readAddress = reads.reload;

  useEffect(() => {
    void loadShopMap().catch(() => {});
    const timer = setTimeout(() => {
      void loadShopMap().then((create) => {
        const container = containerRef.current;
        if (!shown() || !container || mapRef.current) return;
        const start = initialRef.current;
        const map = create({
          container,
          center: start ?? DEFAULT_MAP_CENTER,
          zoom: start ? 16 : 12,
          onClick: (point) => {
            mapRef.current?.placePin(point);
            void readAddress(point);
          },
          onPinDragEnd: (point) => void readAddress(point),
          onReady: () => {
            if (shown()) setMapReady(true);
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
      clearTimeout(timer);
      mapRef.current?.remove();
      mapRef.current = null;
    };
  }, []);

  const choosePlace = (place: GeoPlace) => {
    const point = { latitude: place.latitude, longitude: place.longitude };
    mapRef.current?.flyTo(point, 17, 0.4);
    mapRef.current?.placePin(point);
    reads.drop();
    setReading(false);
    const { label: _label, ...picked } = place;
    select(picked);
    setQuery('');
    setResults([]);
  };

  // The position arrives through the browser's callbacks; the button stays
  // disabled while locating, so at most one request runs.
  const locate = () => {
    const geo = typeof navigator !== 'undefined' ? navigator.geolocation : undefined;
    if (!geo) {
      setMessage('component.geo_unsupported');
      return;
    }
    setLocating(true);
    setMessage('');
    geo.getCurrentPosition(
      (position) => {
        if (!shown()) return;
        const point = { latitude: position.coords.latitude, longitude: position.coords.longitude };
        mapRef.current?.flyTo(point, 17, 0.45);
        mapRef.current?.placePin(point);
        void readAddress(point).then(() => {
          if (shown()) setLocating(false);
        });
      },
      () => {
        if (!shown()) return;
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

  return {
    containerRef, mapReady, query, setQuery, results, searching, choosePlace, locating, locate, selection, reading,
    status, statusIsPoint: !message && !reading && !!selection, confirm, openInMaps,
  };
}

export type MapDialogState = ReturnType<typeof useMapDialog>;
