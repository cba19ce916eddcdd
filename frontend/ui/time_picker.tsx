// A time chooser of whole hours and quarter-hour minutes (plus the current minute).
import { createPortal } from 'preact/compat';
import { useLayoutEffect } from 'preact/hooks';
import { useLanguage } from '../i18n/language';
import { cx } from './classes';
import { Icons } from './icons';
import { timePickerRule, TIME_PICKER_WIDTH } from './popover_placement';
import { formatTime, HOURS, minuteChoices, parseTime, twoDigits } from './time_values';
import { usePopover } from './use_popover';
import './popover.css';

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
  const { open, placement } = popover;
  const time = parseTime(value);

  useLayoutEffect(() => {
    if (!open) return;
    const columns = popover.popoverRef.current?.querySelectorAll('.ui-time-column');
    centreIn(columns?.[0]);
    centreIn(columns?.[1]);
  }, [open]);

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
      <button
        ref={popover.triggerRef}
        type="button"
        dir="ltr"
        class={cx('ui-pop-trigger', 'ui-time-trigger', open && 'ui-pop-trigger--open')}
        aria-haspopup="dialog"
        aria-expanded={open}
        aria-label={label}
        disabled={disabled}
        onClick={popover.toggle}
      >
        {Icons.clock({ size: 14 })}
        <span class="ui-pop-trigger__text">{formatTime(time)}</span>
        {Icons.chevron({ size: 14, class: cx('ui-pop-chevron', open && 'ui-pop-chevron--up') })}
      </button>
      {open &&
        createPortal(
          <div
            ref={popover.popoverRef}
            class="ui-pop ui-time-pop"
            role="dialog"
            aria-label={label || t('component.select_time')}
            style={{ top: `${placement.top}px`, left: `${placement.left}px`, width: `${placement.width}px` }}
          >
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
          </div>,
          document.body,
        )}
    </>
  );
}
