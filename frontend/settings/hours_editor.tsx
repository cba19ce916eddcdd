// The working-hours card's body: one row per day, Saturday first.
import { useLanguage } from '../i18n/language';
import type { OpeningHoursDay } from '../services/record_types';
import { weekdayName } from '../services/display_texts';
import { cx, TimePicker } from '../ui';
import { ToggleSwitch } from './controls';
import type { DayChange } from './opening_hours';

export function HoursEditor({ week, disabled, onChange }: { week: readonly OpeningHoursDay[]; disabled?: boolean; onChange: (day: number, change: DayChange) => void }) {
  const { t, language } = useLanguage();
  return (
    <div class="hours">
      <div class="hours__row hours__row--head">
        <span>{t('field.day')}</span>
        <span class="hours__centre">{t('field.closed')}</span>
        <span>{t('field.from')}</span>
        <span>{t('field.to')}</span>
      </div>
      {week.map((entry) => {
        const name = weekdayName(entry.day_of_week, language);
        return (
          <div key={entry.day_of_week} class={cx('hours__row', entry.is_closed && 'hours__row--closed')} data-day={entry.day_of_week}>
            <span class="hours__day">{name}</span>
            <span class="hours__centre">
              <ToggleSwitch
                compact
                checked={entry.is_closed}
                disabled={disabled}
                aria-label={`${name} ${t('field.closed')}`}
                onChange={(closed) => onChange(entry.day_of_week, { is_closed: closed })}
              />
            </span>
            <TimePicker
              value={entry.open_time}
              disabled={disabled || entry.is_closed}
              aria-label={`${name} ${t('field.from')}`}
              onChange={(time) => onChange(entry.day_of_week, { open_time: time })}
            />
            <TimePicker
              value={entry.close_time}
              disabled={disabled || entry.is_closed}
              aria-label={`${name} ${t('field.to')}`}
              onChange={(time) => onChange(entry.day_of_week, { close_time: time })}
            />
          </div>
        );
      })}
    </div>
  );
}
