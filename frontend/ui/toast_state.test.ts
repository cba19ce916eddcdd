import { describe, expect, it } from 'vitest';
import { applyPush, clearPlace, dismissToast, panelPlacement, unreadBadge, visibleToasts, type ToastLists } from './toast_state';

const empty: ToastLists = { screen: [], history: [] };
let counter = 0;
const ids = () => `gen-${++counter}`;

describe('push', () => {
  it('fills the defaults and keeps the caller fields', () => {
    const { lists, notify } = applyPush(empty, { title: 'T' }, 1000, () => 'x');
    expect(lists.screen).toEqual([
      { id: 'x', title: 'T', detail: null, tone: 'success', durationMs: 5500, osNotify: true, read: false, createdAt: 1000 },
    ]);
    expect(lists.history).toEqual(lists.screen);
    expect(notify).toBe(true);
    expect(applyPush(empty, { title: 'T', osNotify: false }, 1).notify).toBe(false);
  });

  it('generates ids of the toast-<ms>-<5 base-36> form', () => {
    const { lists } = applyPush(empty, { title: 'T' }, 1234);
    expect(lists.screen[0].id).toMatch(/^toast-1234-[0-9a-z]{5}$/);
  });

  it('a replacement merges only the fields its caller gave, on screen and in history', () => {
    let s = applyPush(empty, { id: 'a', title: 'A', detail: 'd', tone: 'danger', durationMs: 0 }, 1).lists;
    s = applyPush(s, { id: 'b', title: 'B' }, 2, ids).lists;
    s = { ...s, history: s.history.map((x) => ({ ...x, read: true })) };
    const { lists, entry } = applyPush(s, { id: 'a', title: 'A2' }, 3);
    expect(lists.screen.map((x) => x.id)).toEqual(['a', 'b']);
    expect(lists.screen[0]).toMatchObject({ title: 'A2', detail: 'd', tone: 'danger', durationMs: 0, createdAt: 3 });
    expect(lists.history.map((x) => x.id)).toEqual(['b', 'a']);
    expect(entry).toMatchObject({ id: 'a', title: 'A2', detail: 'd', read: false, createdAt: 3 });
    expect(lists.history[0].read).toBe(true);
  });

  it('the id of a dismissed toast appends a new card and refreshes its history entry in place', () => {
    let s = applyPush(empty, { id: 'a', title: 'A', tone: 'info' }, 1).lists;
    s = applyPush(s, { title: 'B' }, 2, ids).lists;
    s = dismissToast(s, 'a', 3);
    s = { ...s, history: s.history.map((x) => ({ ...x, read: true })) };
    const { lists } = applyPush(s, { id: 'a', title: 'A again' }, 5);
    expect(lists.screen.map((x) => [x.id, x.title, x.tone])).toEqual([
      ['gen-1', 'B', 'success'],
      ['a', 'A again', 'success'],
    ]);
    expect(lists.history.map((x) => [x.id, x.read, x.createdAt])).toEqual([
      ['gen-1', true, 2],
      ['a', false, 5],
    ]);
  });

  it('keeps 50 history entries, newest first, and never caps the screen', () => {
    let s = empty;
    for (let i = 1; i <= 51; i++) s = applyPush(s, { id: `t${i}`, title: `${i}` }, i).lists;
    expect(s.history).toHaveLength(50);
    expect(s.history[0].id).toBe('t51');
    expect(s.history.at(-1)!.id).toBe('t2');
    expect(s.screen).toHaveLength(51);
  });
});

describe('stack and badge', () => {
  it.each([
    [3, ['t1', 't2', 't3'], 0],
    [4, ['t1', 't2', 't3', 't4'], 0],
    [6, ['t3', 't4', 't5', 't6'], 2],
  ])('%i toasts show %j with %i hidden', (n, shown, hidden) => {
    let s = empty;
    for (let i = 1; i <= n; i++) s = applyPush(s, { id: `t${i}`, title: '' }, i).lists;
    const v = visibleToasts(s.screen);
    expect(v.shown.map((x) => x.id)).toEqual(shown);
    expect(v.hidden).toBe(hidden);
  });

  it('a burst of 240: once the first four are gone, none of the waiting ones comes up late', () => {
    let s = empty;
    for (let i = 1; i <= 240; i++) s = applyPush(s, { id: `o${i}`, title: '', durationMs: 6_000 }, 1_000 + i).lists;
    expect(visibleToasts(s.screen).hidden).toBe(236);
    for (const id of ['o240', 'o239', 'o238', 'o237']) s = dismissToast(s, id, 7_500);
    expect(s.screen).toEqual([]);
    expect(s.history).toHaveLength(50);
  });

  it('a waiting toast still within its life, or one without a life, comes up when a card closes', () => {
    let s = applyPush(empty, { id: 'sticky', title: '', durationMs: 0 }, 0).lists;
    s = applyPush(s, { id: 'late', title: '', durationMs: 5_000 }, 0).lists;
    s = applyPush(s, { id: 'fresh', title: '', durationMs: 5_000 }, 4_000).lists;
    for (const id of ['a', 'b', 'c', 'd']) s = applyPush(s, { id, title: '' }, 4_000).lists;
    s = dismissToast(s, 'd', 6_000);
    expect(s.screen.map((x) => x.id)).toEqual(['sticky', 'fresh', 'a', 'b', 'c']);
    expect(visibleToasts(s.screen).shown.map((x) => x.id)).toEqual(['fresh', 'a', 'b', 'c']);
  });

  it.each([
    [1, '1'],
    [9, '9'],
    [10, '9+'],
    [12, '9+'],
  ])('unread %i shows %j', (n, text) => expect(unreadBadge(n)).toBe(text));
});

describe('panel placement', () => {
  const bell = { left: 200, right: 236, bottom: 60 };
  it.each([
    ['a 300 px window holds the panel at 12 px', { left: 40, right: 76, bottom: 60 }, 300, true, { width: 276, left: 12, top: 70 }],
    ['right to left: ends at the bell right edge', { left: 1200, right: 1236, bottom: 60 }, 1280, true, { width: 352, left: 884, top: 70 }],
    ['left to right: starts at the bell left edge', bell, 1280, false, { width: 352, left: 200, top: 70 }],
    ['never past the window end', { left: 1100, right: 1136, bottom: 60 }, 1280, false, { width: 352, left: 916, top: 70 }],
    ['never before 12 px', bell, 1280, true, { width: 352, left: 12, top: 70 }],
  ])('%s', (_name, box, width, rtl, expected) => {
    expect(panelPlacement(box, width, rtl)).toEqual(expected);
  });
});

describe('the stack beside an open dialog', () => {
  const view = { width: 1024, height: 640 };
  const size = { width: 380, height: 200 };
  const box = (left: number, top: number, right: number, bottom: number) => ({ left, top, right, bottom });
  it.each([
    ['no controls: the usual corner', [], false, 'bottom-end'],
    ['a confirm button at the bottom right (LTR): the top right', [box(900, 600, 1000, 630)], false, 'top-end'],
    ['the same button in RTL is at the start side: the usual corner', [box(900, 600, 1000, 630)], true, 'bottom-end'],
    ['a drawer at the end side, footer and close button: the start side', [box(640, 580, 1010, 630), box(980, 10, 1010, 40)], false, 'bottom-start'],
    ['the drawer in RTL (at the left)', [box(14, 580, 384, 630), box(14, 10, 44, 40)], true, 'bottom-start'],
    ['buttons in every corner: held', [box(0, 0, 1024, 40), box(0, 600, 1024, 640)], false, 'held'],
  ] as const)('%s', (_name, controls, rtl, expected) => {
    expect(clearPlace(size, [...controls], view, rtl)).toBe(expected);
  });
});
