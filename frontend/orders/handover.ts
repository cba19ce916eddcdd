// Handing an order over at the counter, as the dashboard and the pickup desk
// both do it, and what follows a call whose answer was lost.
import { isNoAnswerFailure } from '../services/rest_call';
import { ApiClient } from '../services/api_client';

export interface HandoverCall {
  step: 'pay' | 'collect';
  run: () => Promise<unknown>;
}

/**
 * The calls that hand an order over, to be made one after the other: cash
 * is taken first when the order is unpaid, then the order is marked
 * collected. A screen that must not charge an order again once its payment
 * went through notes it after the 'pay' step.
 */
export function handoverCalls(token: string, id: string, payFirst: boolean): HandoverCall[] {
  const collect: HandoverCall = { step: 'collect', run: () => ApiClient.markCollected(token, id) };
  return payFirst ? [{ step: 'pay', run: () => ApiClient.payInStore(token, id, 'cash') }, collect] : [collect];
}

/**
 * Without an answer the back end may have acted all the same (a second
 * dispatch would print the order twice, a second payment meets "already
 * paid"): the order is read again before its action is offered again. The
 * read to wait for, or null when there is none.
 */
export function readAgainIfUnanswered(err: unknown, alive: () => boolean, readAgain: () => Promise<void>): Promise<void> | null {
  return isNoAnswerFailure(err) && alive() ? readAgain() : null;
}
