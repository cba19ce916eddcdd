// The trigger button and the top-layer panel shared by the pop-over controls.
import type { ComponentChildren } from 'preact';
import { createPortal } from 'preact/compat';
import { cx } from './classes';
import { Icons } from './icons';
import type { Popover } from './use_popover';
import './popover.css';

interface TriggerProps {
  popover: Popover;
  haspopup: 'listbox' | 'dialog';
  label?: string;
  disabled?: boolean;
  class?: string;
  dir?: 'ltr';
  children?: ComponentChildren;
}

/** A full-width button ending in a chevron that points down, or up while open. */
export function PopoverTrigger({ popover, haspopup, label, disabled, class: extra, dir, children }: TriggerProps) {
  return (
    <button
      ref={popover.triggerRef}
      type="button"
      dir={dir}
      class={cx('ui-pop-trigger', extra, popover.open && 'ui-pop-trigger--open')}
      aria-haspopup={haspopup}
      aria-expanded={popover.open}
      aria-label={label}
      disabled={disabled}
      onClick={popover.toggle}
    >
      {children}
      <Icons.chevron size={14} class={cx('ui-pop-chevron', popover.open && 'ui-pop-chevron--up')} />
    </button>
  );
}

/** The open pop-over, drawn at the top level of the page at its computed place. */
export function PopoverPanel({ popover, class: extra, role, label, children }: { popover: Popover; class: string; role: 'listbox' | 'dialog'; label?: string; children?: ComponentChildren }) {
  if (!popover.open) return null;
  const { top, left, width } = popover.placement;
  return createPortal(
    <div ref={popover.popoverRef} class={cx('ui-pop', extra)} role={role} aria-label={label} style={{ top: `${top}px`, left: `${left}px`, width: `${width}px` }}>
      {children}
    </div>,
    document.body,
  );
}
