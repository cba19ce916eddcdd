import { act, cleanup, renderHook } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { AnswerRule } from './answer_gate';
import { useLoaded, useLoader } from './use_loader';

interface Pending {
  answer: (value: string) => Promise<void>;
  refuse: (error: unknown) => Promise<void>;
}

/** A screen's loader whose requests the test answers one by one. */
function screen(rule: AnswerRule, options: { inputs?: unknown[]; everyMs?: number; onEvents?: string[]; withFail?: boolean } = {}) {
  const pending: Pending[] = [];
  const applied: string[] = [];
  const read = () =>
    new Promise<string>((resolve, reject) => {
      const settle = (fn: () => void) => act(async () => {
        fn();
        await Promise.resolve();
      });
      pending.push({ answer: (v) => settle(() => resolve(v)), refuse: (e) => settle(() => reject(e)) });
    });
  const view = renderHook(({ inputs }: { inputs?: unknown[] }) => useLoader({
    rule,
    read,
    apply: (value: string) => void applied.push(value),
    fail: options.withFail === false ? undefined : (error: unknown) => void applied.push(`failed: ${String(error)}`),
    restartOn: inputs,
    everyMs: options.everyMs,
    onEvents: options.onEvents,
  }), { initialProps: { inputs: options.inputs } });
  return { pending, applied, view };
}

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('useLoader', () => {
  it('newest answer: loads at once, on each tick and event; drops an answer overtaken, answers of old inputs and all after unmount', async () => {
    vi.useFakeTimers();
    const { pending, applied, view } = screen('newest-answer', { inputs: ['tok'], everyMs: 1_000, onEvents: ['x:changed'] });
    expect(pending).toHaveLength(1);
    act(() => void vi.advanceTimersByTime(1_000));
    act(() => void window.dispatchEvent(new Event('x:changed')));
    expect(pending).toHaveLength(3);
    await pending[2].answer('third');
    await pending[0].answer('first');
    await pending[1].refuse('down');
    expect(applied).toEqual(['third']);

    act(() => void vi.advanceTimersByTime(1_000));
    view.rerender({ inputs: ['other'] });
    expect(pending).toHaveLength(5);
    await pending[3].answer('stale');
    await pending[4].answer('fresh');
    expect(applied).toEqual(['third', 'fresh']);

    act(() => void vi.advanceTimersByTime(1_000));
    view.unmount();
    await pending[5].answer('late');
    act(() => void vi.advanceTimersByTime(5_000));
    expect([applied, pending.length]).toEqual([['third', 'fresh'], 6]);
  });

  it('latest start: only the last load asked for applies, a failure included; running while any is on its way', async () => {
    const { pending, applied, view } = screen('latest-start');
    expect([pending.length, view.result.current.running]).toEqual([0, false]);
    let first!: Promise<void>;
    act(() => {
      first = view.result.current.reload();
      void view.result.current.reload();
    });
    expect(view.result.current.running).toBe(true);
    await pending[0].answer('old');
    await pending[1].refuse('gone');
    await first;
    expect([applied, view.result.current.running]).toEqual([['failed: gone'], false]);
  });

  it('without a failure handler a failed load is no answer: an older answer still applies after it', async () => {
    const { pending, applied, view } = screen('newest-answer', { withFail: false });
    act(() => {
      void view.result.current.reload();
      void view.result.current.reload();
    });
    await pending[1].refuse('down');
    await pending[0].answer('older');
    expect(applied).toEqual(['older']);
  });

  it('useLoaded keeps the value through a failure and clears the failure with the next value; loading shows once or each time', async () => {
    for (const loadingEachTime of [false, true]) {
      const answers: Array<{ ok: (v: number) => void; no: (e: unknown) => void }> = [];
      const view = renderHook(() => useLoaded({
        rule: 'latest-start',
        read: () => new Promise<number>((ok, no) => void answers.push({ ok, no })),
        shape: (n: number) => `#${n}`,
        failure: (error) => `failed: ${String(error)}`,
        restartOn: [],
        loadingEachTime,
      }));
      const state = () => [view.result.current.value, view.result.current.error, view.result.current.loading];
      expect(state()).toEqual([null, null, true]);
      await act(async () => answers[0].ok(1));
      expect(state()).toEqual(['#1', null, false]);
      act(() => void view.result.current.reload());
      expect(state()).toEqual(['#1', null, loadingEachTime]);
      await act(async () => answers[1].no('down'));
      expect(state()).toEqual(['#1', 'failed: down', false]);
      act(() => void view.result.current.reload());
      await act(async () => answers[2].ok(3));
      expect(state()).toEqual(['#3', null, false]);
      view.unmount();
    }
  });
});
