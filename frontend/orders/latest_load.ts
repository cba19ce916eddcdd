// Loads may overlap (timers, window events, reloads after an action). Only
// the answer of the most recently started load is applied, so an older
// answer can never bring back a state the back end has already left.
export interface LatestLoad {
  start(): () => boolean;
  stop(): void;
}

export function latestLoad(): LatestLoad {
  let latest = 0;
  let stopped = false;
  return {
    start() {
      const ticket = ++latest;
      return () => !stopped && ticket === latest;
    },
    // after stop, every answer still on its way is dropped
    stop() {
      stopped = true;
    },
  };
}
