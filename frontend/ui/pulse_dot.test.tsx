import { cleanup, render } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PULSE_PERIOD_MS, PULSE_STEPS, PulseDot, pulseOpacity } from './pulse_dot';

const STEP_MS = PULSE_PERIOD_MS / PULSE_STEPS;

describe('pulseOpacity', () => {
  // Never 1: a dot that reaches it leaves its own painting group, and each
  // such step repaints a band of the window instead of the dot.
  it('follows the pulse: 0.99 at the top, down to 0.45 at the half, back up', () => {
    expect([0, 1, 2, 3, 4, 5, 6, -1].map(pulseOpacity)).toEqual([0.99, 0.86, 0.59, 0.45, 0.59, 0.86, 0.99, 0.86]);
  });
});

describe('PulseDot', () => {
  let reduce = false;
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'Date'] });
    vi.setSystemTime(0);
    reduce = false;
    window.matchMedia = ((query: string) => ({ matches: reduce && query.includes('reduce') })) as unknown as typeof window.matchMedia;
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  const opacities = (dot: HTMLElement, steps: number) => {
    const seen: string[] = [];
    for (let i = 0; i < steps; i++) {
      seen.push(dot.style.opacity);
      vi.advanceTimersByTime(STEP_MS);
    }
    return seen;
  };

  it('steps through the pulse while set, on one timer for all dots, and stops with the last', () => {
    const { container, rerender } = render(
      <div>
        <PulseDot class="a" pulse />
        <PulseDot class="b" pulse />
      </div>,
    );
    const [a, b] = [container.querySelector<HTMLElement>('.a')!, container.querySelector<HTMLElement>('.b')!];
    expect(opacities(a, 7)).toEqual(['0.99', '0.86', '0.59', '0.45', '0.59', '0.86', '0.99']);
    expect(b.style.opacity).toBe(a.style.opacity);
    expect(vi.getTimerCount()).toBe(1);
    rerender(
      <div>
        <PulseDot class="a" pulse={false} />
        <PulseDot class="b" pulse />
      </div>,
    );
    expect(a.style.opacity).toBe('');
    expect(vi.getTimerCount()).toBe(1);
    cleanup();
    expect(vi.getTimerCount()).toBe(0);
  });

  it('stops its timer while the page is hidden and comes back in step when it shows', () => {
    let state: DocumentVisibilityState = 'visible';
    const visibility = vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => state);
    const show = (next: DocumentVisibilityState) => {
      state = next;
      document.dispatchEvent(new Event('visibilitychange'));
    };
    try {
      const { container } = render(<PulseDot class="a" pulse />);
      const dot = container.querySelector<HTMLElement>('.a')!;
      expect(vi.getTimerCount()).toBe(1);
      show('hidden');
      expect(vi.getTimerCount()).toBe(0);
      vi.advanceTimersByTime(2 * STEP_MS);
      show('visible');
      expect(vi.getTimerCount()).toBe(1);
      expect(dot.style.opacity).toBe('0.59');
      expect(opacities(dot, 2)).toEqual(['0.59', '0.45']);
      cleanup();
      show('hidden');
      show('visible');
      expect(vi.getTimerCount()).toBe(0);
    } finally {
      visibility.mockRestore();
    }
  });

  it('stays still with reduced motion and when not set', () => {
    reduce = true;
    const { container } = render(
      <div>
        <PulseDot class="a" pulse />
        <PulseDot class="b" pulse={false} />
      </div>,
    );
    expect(opacities(container.querySelector<HTMLElement>('.a')!, 4)).toEqual(['', '', '', '']);
    expect(container.querySelector<HTMLElement>('.b')!.style.opacity).toBe('');
  });
});
