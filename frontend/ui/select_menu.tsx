// A drop-down list of labelled options, drawn in the theme instead of the
// platform's own select.
import { createPortal } from 'preact/compat';
import { useLayoutEffect } from 'preact/hooks';
import { cx } from './classes';
import { Icons } from './icons';
import { selectMenuRule, SELECT_MIN_WIDTH } from './popover_placement';
import { usePopover } from './use_popover';
import './popover.css';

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
  const { open, placement } = popover;
  const current = options.find((option) => option.value === value);

  useLayoutEffect(() => {
    if (!open) return;
    const selected = popover.popoverRef.current?.querySelector<HTMLElement>('[aria-selected="true"]');
    selected?.scrollIntoView?.({ block: 'nearest' });
  }, [open]);

  const choose = (next: string) => {
    onChange(next);
    popover.close();
  };

  return (
    <>
      <button
        ref={popover.triggerRef}
        type="button"
        class={cx('ui-pop-trigger', open && 'ui-pop-trigger--open')}
        aria-haspopup="listbox"
        aria-expanded={open}
        aria-label={label}
        disabled={disabled}
        onClick={popover.toggle}
      >
        <span class="ui-pop-trigger__text">{current ? current.label : value}</span>
        {Icons.chevron({ size: 14, class: cx('ui-pop-chevron', open && 'ui-pop-chevron--up') })}
      </button>
      {open &&
        createPortal(
          <div
            ref={popover.popoverRef}
            class="ui-pop ui-select-list"
            role="listbox"
            aria-label={label}
            style={{ top: `${placement.top}px`, left: `${placement.left}px`, width: `${placement.width}px` }}
          >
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
                  {selected && Icons.check({ size: 14 })}
                </button>
              );
            })}
          </div>,
          document.body,
        )}
    </>
  );
}
