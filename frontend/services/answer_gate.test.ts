import { describe, expect, it } from 'vitest';
import { latestStart, newestAnswer } from './answer_gate';

describe('answer rules', () => {
  it('applies an answer unless a later load\'s answer came first, and nothing after stop', () => {
    const loads = newestAnswer();
    // answers in the order they were asked for: each is applied
    const [a, b] = [loads.start(), loads.start()];
    expect([a(), b()]).toEqual([true, true]);
    // a later load answers first: the earlier answer is dropped
    const [c, d] = [loads.start(), loads.start()];
    expect([d(), c()]).toEqual([true, false]);
    // the earlier of two running loads answers first: applied, the later one too
    const [e, f] = [loads.start(), loads.start()];
    expect([e(), f()]).toEqual([true, true]);
    const g = loads.start();
    loads.stop();
    expect(g()).toBe(false);
  });

  it('applies only the latest load started, whatever the order of the answers, and nothing after stop', () => {
    const loads = latestStart();
    const [a, b] = [loads.start(), loads.start()];
    expect([a(), b()]).toEqual([false, true]);
    const [c, d] = [loads.start(), loads.start()];
    expect([d(), c()]).toEqual([true, false]);
    const e = loads.start();
    loads.stop();
    expect(e()).toBe(false);
  });
});
