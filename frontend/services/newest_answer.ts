// Loads may overlap (timers, window events, reloads after an action), and an
// answer may take longer than a board's period. An answer is applied unless
// an answer of a later load has been applied already: an older answer never
// brings back a state the back end has left, and a slow link still gives
// late but current data instead of every answer being overtaken.
export interface NewestAnswer {
  /**
   * Marks a load as started. The test it gives is asked once the answer is
   * there: true when it may be applied, and it then counts as applied.
   */
  start(): () => boolean;
  stop(): void;
}

export function newestAnswer(): NewestAnswer {
  let started = 0;
  let applied = 0;
  let stopped = false;
  return {
    start() {
      const ticket = ++started;
      return () => {
        if (stopped || ticket < applied) return false;
        applied = ticket;
        return true;
      };
    },
    // after stop, every answer still on its way is dropped
    stop() {
      stopped = true;
    },
  };
}
