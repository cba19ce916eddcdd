// Which answers of overlapping loads a screen applies. Loads overlap when a
// timer, a window event or an operator's press starts one while another is
// still on its way, and an answer may take longer than a board's period.
export type AnswerRule =
  /**
   * For screens that poll: an answer is applied unless an answer of a later
   * load has been applied already. An older answer never brings back a state
   * the back end has left, and a slow link still gives late but current data
   * instead of every answer being overtaken.
   */
  | 'newest-answer'
  /**
   * For screens loaded when the operator asks: only the latest load started
   * applies, as a newer load means newer inputs.
   */
  | 'latest-start';

export interface AnswerGate {
  /**
   * Marks a load as started. The test it gives is asked once the answer is
   * there: true when it may be applied, and it then counts as applied.
   */
  start(): () => boolean;
  /** After stop every answer still on its way is dropped. */
  stop(): void;
}

export function newestAnswer(): AnswerGate {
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
    stop() {
      stopped = true;
    },
  };
}

export function latestStart(): AnswerGate {
  let latest = 0;
  let stopped = false;
  return {
    start() {
      const ticket = ++latest;
      return () => !stopped && ticket === latest;
    },
    stop() {
      stopped = true;
    },
  };
}

export function answerGate(rule: AnswerRule): AnswerGate {
  return rule === 'newest-answer' ? newestAnswer() : latestStart();
}
