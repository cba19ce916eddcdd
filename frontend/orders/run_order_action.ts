import type { Translate } from '../i18n/language';
import { failureText } from '../services/failure_text';
import { ApiClient } from '../services/api_client';
import type { Order } from '../services/record_types';
import type { ToastInput } from '../ui';
import { isPaid } from '../services/display_texts';
import { handoverCalls, readAgainIfUnanswered } from './handover';

export type OrderActionName = 'dispatch' | 'retry' | 'ready' | 'handover';

export interface OrderActionContext {
  token: string | null | undefined;
  order: Order | null | undefined;
  // shared by every action of one screen: a second press while one runs does nothing
  running: { current: boolean };
  setBusy: (busy: boolean) => void;
  push: (toast: ToastInput) => void;
  t: Translate;
  reload: () => Promise<void>;
  // false once the screen has gone: its state is left alone then
  alive: () => boolean;
}

export async function runOrderAction(kind: OrderActionName, ctx: OrderActionContext): Promise<void> {
  const { token, order } = ctx;
  if (!token || !order || ctx.running.current) return;
  // Captured now: a reload or another selection during the calls must not
  // turn the second call of a handover towards another order.
  const id = order.id;
  const paid = isPaid(order.payment_status);
  ctx.running.current = true;
  ctx.setBusy(true);
  try {
    try {
      if (kind === 'dispatch') await ApiClient.dispatch(token, id);
      else if (kind === 'retry') await ApiClient.retry(token, id);
      else if (kind === 'ready') await ApiClient.markReady(token, id);
      else for (const call of handoverCalls(token, id, !paid)) await call.run();
    } catch (err) {
      ctx.push({ title: failureText(err) || ctx.t('dashboard.action_failed'), tone: 'danger', osNotify: false });
      const again = readAgainIfUnanswered(err, ctx.alive, ctx.reload);
      if (again) await again;
      return;
    }
    ctx.push({ title: ctx.t('dashboard.action_success'), tone: 'success', osNotify: false });
    if (ctx.alive()) await ctx.reload();
  } finally {
    ctx.running.current = false;
    if (ctx.alive()) ctx.setBusy(false);
  }
}
