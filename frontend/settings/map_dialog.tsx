// The location dialog: the map, a place search, the current position and
// the address read back for the chosen point (use_map_dialog.ts).
import { useLanguage } from '../i18n/language';
import { Button, Icons, Modal } from '../ui';
import type { MapPoint } from './map_view';
import { useMapDialog, type MapDialogState, type PickedLocation } from './use_map_dialog';

function PlaceSearch({ dialog }: { dialog: MapDialogState }) {
  const { t, language } = useLanguage();
  return (
    <div class="shop-map-search shop-map-search-inline">
      <input
        type="search"
        dir={language === 'ar' ? 'rtl' : 'ltr'}
        autocomplete="off"
        placeholder={t('component.search_place')}
        value={dialog.query}
        onInput={(event) => dialog.setQuery((event.target as HTMLInputElement).value)}
        // The web view's own handling of Escape in a search field empties it.
        onKeyDown={(event) => {
          if (event.key === 'Escape') event.preventDefault();
        }}
      />
      {dialog.searching && <span class="shop-map-search-busy">{t('component.locating')}</span>}
      {dialog.results.length > 0 && (
        <ul class="shop-map-results">
          {dialog.results.map((place, i) => (
            <li key={`${i}:${place.latitude},${place.longitude}`}>
              <button type="button" onClick={() => dialog.choosePlace(place)}>{place.label}</button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

export function MapDialog({ initial, onClose, onPick }: { initial: MapPoint | null; onClose: () => void; onPick: (location: PickedLocation) => void }) {
  const { t } = useLanguage();
  const dialog = useMapDialog(initial, onPick, onClose);
  return (
    <Modal class="shop-map-backdrop">
      <div class="shop-map-dialog" role="dialog" aria-modal="true" aria-label={t('component.library_location')}>
        <div class="shop-map-head">
          <div class="shop-map-head__text">
            <h2 class="shop-map-head__title">{t('component.library_location')}</h2>
            <p class="shop-map-head__hint">{t('component.map_hint')}</p>
          </div>
          <button type="button" class="shop-map-close" aria-label={t('component.close')} onClick={onClose}>
            <Icons.x size={16} />
          </button>
        </div>
        <div class="shop-map-toolbar-row">
          <PlaceSearch dialog={dialog} />
          <Button variant="secondary" class="shop-map-locate" disabled={dialog.locating} onClick={dialog.locate}>
            <Icons.pickup size={13} />
            {t(dialog.locating ? 'component.locating' : 'component.my_location')}
          </Button>
        </div>
        <div class="shop-map-stack">
          <div ref={dialog.containerRef} class="shop-map-canvas" dir="ltr" role="application" aria-label={t('component.library_location')} />
          {!dialog.mapReady && <div class="shop-map-boot">{t('component.locating')}</div>}
        </div>
        <div class="shop-map-status">
          {dialog.selection && (
            <Button variant="secondary" class="shop-map-status__maps" onClick={dialog.openInMaps}>
              {t('component.open_in_maps')}
            </Button>
          )}
          <span class="shop-map-status__text" dir={dialog.statusIsPoint ? 'ltr' : undefined}>{dialog.status}</span>
        </div>
        <div class="shop-map-actions">
          <Button variant="secondary" class="shop-map-actions__cancel" onClick={onClose}>{t('component.cancel')}</Button>
          <Button class="shop-map-actions__confirm" disabled={!dialog.selection || dialog.reading} onClick={dialog.confirm}>
            {t('component.confirm_location')}
          </Button>
        </div>
      </div>
    </Modal>
  );
}
