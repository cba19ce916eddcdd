// A drop-down list of labelled options, drawn in the theme instead of the
// platform's own select.
import { useLayoutEffect } from 'preact/hooks';
import { cx } from './classes';
import { Icons } from './icons';
import { PopoverPanel, PopoverTrigger } from './popover';
import { selectMenuRule, SELECT_MIN_WIDTH } from './popover_placement';
import { usePopover } from './use_popover';

export interface SelectOption {
  value: string;
  label: string;
}

export interface SelectMenuProps {
  value: string;
  options: readonly SelectOption[];
  disabled?: boolean;
  onChange: (value: string) => void;
  'aria-label'?: string;
}

export function SelectMenu({ value, options, disabled, onChange, 'aria-label': label }: SelectMenuProps) {
  const popover = usePopover(
    (trigger, rtl) => selectMenuRule(trigger, options.length, rtl),
    SELECT_MIN_WIDTH,
    disabled,
    options.length,
  );
  const current = options.find((option) => option.value === value);

  useLayoutEffect(() => {
    if (!popover.open) return;
    const selected = popover.popoverRef.current?.querySelector<HTMLElement>('[aria-selected="true"]');
    selected?.scrollIntoView?.({ block: 'nearest' });
  }, [popover.open]);

  const choose = (next: string) => {
    onChange(next);
    popover.close();
  };

  return (
    <>
      <PopoverTrigger popover={popover} haspopup="listbox" label={label} disabled={disabled}>
        <span class="ui-pop-trigger__text">{current ? current.label : value}</span>
      </PopoverTrigger>
      <PopoverPanel popover={popover} class="ui-select-list" role="listbox" label={label}>
        {options.map((option) => {
          const selected = option.value === value;
          return (
            <button
              key={option.value}
              type="button"
              role="option"
              aria-selected={selected}
              class={cx('ui-select-option', selected && 'ui-select-option--selected')}
              onClick={() => choose(option.value)}
            >
              <span class="ui-select-option__label">{option.label}</span>
              {selected && <Icons.check size={14} />}
            </button>
          );
        })}
      </PopoverPanel>
    </>
  );
}
