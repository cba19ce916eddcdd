// Where a pop-over goes next to its trigger, in viewport pixels: below when
// there is room, else above; start-aligned by reading direction (or always
// end-aligned); pushed in from the window edges.

export const POPOVER_MARGIN = 8;
export const POPOVER_GAP = 6;

export interface TriggerBox {
  top: number;
  bottom: number;
  left: number;
  right: number;
  width: number;
}

export interface Viewport {
  width: number;
  height: number;
}

export interface Placement {
  top: number;
  left: number;
  width: number;
}

export interface PlacementRule {
  width: number;
  height: number;
  /** 'start': left edges aligned in a left-to-right page, right edges in a right-to-left one. */
  align: 'start' | 'end';
  rtl: boolean;
}

export function placePopover(trigger: TriggerBox, viewport: Viewport, rule: PlacementRule): Placement {
  const { width, height } = rule;
  let top = trigger.bottom + POPOVER_GAP;
  if (top + height > viewport.height - POPOVER_MARGIN) {
    top = Math.max(POPOVER_MARGIN, trigger.top - height - POPOVER_GAP);
  }
  const endAligned = rule.align === 'end' || rule.rtl;
  let left = endAligned ? trigger.right - width : trigger.left;
  if (left < POPOVER_MARGIN) left = POPOVER_MARGIN;
  if (left + width > viewport.width - POPOVER_MARGIN) left = viewport.width - width - POPOVER_MARGIN;
  return { top, left, width };
}

export const SELECT_MIN_WIDTH = 180;
export const SELECT_ROW_HEIGHT = 36;
export const SELECT_MAX_HEIGHT = 280;
export const TIME_PICKER_WIDTH = 196;
export const TIME_PICKER_HEIGHT = 236;

export function selectMenuRule(trigger: TriggerBox, optionCount: number, rtl: boolean): PlacementRule {
  return {
    width: Math.max(trigger.width, SELECT_MIN_WIDTH),
    height: Math.min(SELECT_MAX_HEIGHT, SELECT_ROW_HEIGHT * optionCount + 8),
    align: 'start',
    rtl,
  };
}

export function timePickerRule(trigger: TriggerBox): PlacementRule {
  return { width: Math.max(TIME_PICKER_WIDTH, trigger.width), height: TIME_PICKER_HEIGHT, align: 'end', rtl: false };
}

/** Whether the page reads right to left: the document element or the body says so. */
export function pageIsRtl(doc: Document = document): boolean {
  return doc.documentElement?.dir === 'rtl' || doc.body?.dir === 'rtl';
}
