// The store-location field: a trigger showing the coordinates, which opens
// the location dialog (map_dialog.tsx).
import { useState } from 'preact/hooks';
import { useLanguage } from '../i18n/language';
import { Icons } from '../ui';
import { MapDialog } from './map_dialog';
import type { PickedLocation } from './use_map_dialog';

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
        <span class="map-trigger__tile"><Icons.pickup size={15} /></span>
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
