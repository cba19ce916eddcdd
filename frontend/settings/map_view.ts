// What the location picker asks of an interactive tile map. The map itself
// (Leaflet and its style sheet) is loaded when the picker first opens.

export interface MapPoint {
  latitude: number;
  longitude: number;
}

export interface ShopMapOptions {
  container: HTMLElement;
  center: MapPoint;
  zoom: number;
  /** The pin's first placement happens through `placePin`; these report the operator's moves. */
  onClick: (point: MapPoint) => void;
  onPinDragEnd: (point: MapPoint) => void;
  onReady: () => void;
}

export interface ShopMap {
  /** Moves the pin, or creates the draggable pin when the map has none. */
  placePin: (point: MapPoint) => void;
  flyTo: (point: MapPoint, zoom: number, seconds: number) => void;
  remove: () => void;
}

export type CreateShopMap = (options: ShopMapOptions) => ShopMap;

let loading: Promise<CreateShopMap> | null = null;

export function loadShopMap(): Promise<CreateShopMap> {
  loading ??= import('./leaflet_map').then((m) => m.createShopMap).catch((error) => {
    loading = null;
    throw error;
  });
  return loading;
}
