// A time chooser of whole hours and quarter-hour minutes (plus the current minute).
import { useLayoutEffect } from 'preact/hooks';
import { useLanguage } from '../i18n/language';
import { cx } from './classes';
import { Icons } from './icons';
import { PopoverPanel, PopoverTrigger } from './popover';
import { timePickerRule, TIME_PICKER_WIDTH } from './popover_placement';
import { formatTime, HOURS, minuteChoices, parseTime, twoDigits } from './time_values';
import { usePopover } from './use_popover';

export interface TimePickerProps {
  value: string;
  disabled?: boolean;
  onChange: (value: string) => void;
  'aria-label'?: string;
}

function centreIn(column: Element | null | undefined) {
  const current = column?.querySelector<HTMLElement>('[aria-pressed="true"]');
  if (current && column instanceof HTMLElement) {
    column.scrollTop = current.offsetTop - (column.clientHeight - current.offsetHeight) / 2;
  }
}

export function TimePicker({ value, disabled, onChange, 'aria-label': label }: TimePickerProps) {
  const { t } = useLanguage();
  const popover = usePopover((trigger) => timePickerRule(trigger), TIME_PICKER_WIDTH, disabled);
  const time = parseTime(value);

  useLayoutEffect(() => {
    if (!popover.open) return;
    const columns = popover.popoverRef.current?.querySelectorAll('.ui-time-column');
    centreIn(columns?.[0]);
    centreIn(columns?.[1]);
  }, [popover.open]);

  const entry = (n: number, current: boolean, choose: () => void) => (
    <button
      key={n}
      type="button"
      aria-pressed={current}
      class={cx('ui-time-entry', current && 'ui-time-entry--current')}
      onClick={choose}
    >
      {twoDigits(n)}
    </button>
  );

  return (
    <>
      <PopoverTrigger popover={popover} haspopup="dialog" label={label} disabled={disabled} class="ui-time-trigger" dir="ltr">
        <Icons.clock size={14} />
        <span class="ui-pop-trigger__text">{formatTime(time)}</span>
      </PopoverTrigger>
      <PopoverPanel popover={popover} class="ui-time-pop" role="dialog" label={label || t('component.select_time')}>
        <div class="ui-time-head">
          <span>{t('component.hour')}</span>
          <span>{t('component.minute')}</span>
        </div>
        <div class="ui-time-body">
          <div class="ui-time-column" data-column="hour">
            {HOURS.map((h) => entry(h, h === time.hour, () => onChange(formatTime({ hour: h, minute: time.minute }))))}
          </div>
          <div class="ui-time-column" data-column="minute">
            {minuteChoices(time.minute).map((m) =>
              entry(m, m === time.minute, () => {
                onChange(formatTime({ hour: time.hour, minute: m }));
                popover.close();
              }),
            )}
          </div>
        </div>
      </PopoverPanel>
    </>
  );
}
