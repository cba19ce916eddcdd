import { describe, expect, it } from 'vitest';
import { placePopover, selectMenuRule, timePickerRule, type TriggerBox } from './popover_placement';

const VIEW = { width: 1024, height: 640 };
const box = (left: number, top: number, width = 120, height = 32): TriggerBox => ({ left, top, width, right: left + width, bottom: top + height });

describe('pop-over placement', () => {
  // [case, trigger, options (select) or null (time picker), rtl, expected top, left, width]
  it.each<[string, TriggerBox, number | null, boolean, number, number, number]>([
    ['select below, start-aligned in a left-to-right page', box(300, 100), 3, false, 138, 300, 180],
    ['select in a right-to-left page: right edges aligned', box(300, 100), 3, true, 138, 240, 180],
    ['two options open upward once 80 px no longer fit below', box(300, 520), 2, false, 434, 300, 180],
    ['two options still fit below', box(300, 514), 2, false, 552, 300, 180],
    ['ten options decide with 280, not 368', box(300, 300), 10, false, 338, 300, 180],
    ['ten options above a low trigger', box(300, 400), 10, false, 114, 300, 180],
    ['above but never past the top margin', box(300, 200, 120, 420), 10, false, 8, 300, 180],
    ['a narrow right-to-left trigger near the left edge is pushed to 8 px', box(20, 100, 60), 2, true, 138, 8, 180],
    ['a trigger wider than the minimum gives its width', box(100, 100, 260), 2, false, 138, 100, 260],
    ['near the right edge pushed in from it', box(950, 100, 60), 2, false, 138, 836, 180],
    ['time picker below, end-aligned in either direction', box(300, 100), null, false, 138, 224, 196],
    ['time picker above when 236 px do not fit', box(300, 400), null, true, 158, 224, 196],
    ['time picker near the left edge', box(10, 100, 100), null, false, 138, 8, 196],
  ])('%s', (_name, trigger, options, rtl, top, left, width) => {
    const rule = options === null ? timePickerRule(trigger) : selectMenuRule(trigger, options, rtl);
    expect(placePopover(trigger, VIEW, rule)).toEqual({ top, left, width });
  });
});
