// Open state, placement and closing rules shared by the pop-over controls.
// The listeners exist only while the pop-over is open.
import { useCallback, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { pageIsRtl, placePopover, type Placement, type PlacementRule, type TriggerBox } from './popover_placement';

export interface Popover {
  open: boolean;
  placement: Placement;
  triggerRef: { current: HTMLButtonElement | null };
  popoverRef: { current: HTMLDivElement | null };
  toggle: () => void;
  close: () => void;
}

export function usePopover(
  rule: (trigger: TriggerBox, rtl: boolean) => PlacementRule,
  initialWidth: number,
  disabled: boolean | undefined,
  placeAgainOn: unknown = null,
): Popover {
  const [open, setOpen] = useState(false);
  const [placement, setPlacement] = useState<Placement>({ top: 0, left: 0, width: initialWidth });
  const triggerRef = useRef<HTMLButtonElement | null>(null);
  const popoverRef = useRef<HTMLDivElement | null>(null);
  const ruleRef = useRef(rule);
  ruleRef.current = rule;

  const close = useCallback(() => setOpen(false), []);
  const toggle = useCallback(() => {
    if (disabled) return;
    setOpen((was) => !was);
  }, [disabled]);

  useLayoutEffect(() => {
    if (!open) return undefined;
    const place = () => {
      const el = triggerRef.current;
      if (!el) return;
      const box = el.getBoundingClientRect();
      const trigger = { top: box.top, bottom: box.bottom, left: box.left, right: box.right, width: box.width };
      const viewport = { width: window.innerWidth, height: window.innerHeight };
      setPlacement(placePopover(trigger, viewport, ruleRef.current(trigger, pageIsRtl())));
    };
    const onPointer = (event: MouseEvent) => {
      const target = event.target as Node | null;
      if (target && (triggerRef.current?.contains(target) || popoverRef.current?.contains(target))) return;
      setOpen(false);
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') setOpen(false);
    };
    place();
    window.addEventListener('resize', place);
    document.addEventListener('scroll', place, true);
    document.addEventListener('mousedown', onPointer);
    document.addEventListener('keydown', onKey);
    return () => {
      window.removeEventListener('resize', place);
      document.removeEventListener('scroll', place, true);
      document.removeEventListener('mousedown', onPointer);
      document.removeEventListener('keydown', onKey);
    };
  }, [open, placeAgainOn]);

  return { open, placement, triggerRef, popoverRef, toggle, close };
}
