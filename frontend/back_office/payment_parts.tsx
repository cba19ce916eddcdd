// The two lists of the payment review screen: receipts waiting for review and the payment history.
import { useLanguage } from '../i18n/language';
import type { Payment, VerificationItem } from '../services/record_types';
import { localizeMoney, paymentMethodLabel, paymentStatusLabel, paymentStatusTone } from '../services/display_texts';
import { Badge } from '../ui';
import { muscatDateTime } from './date_time';
import { isOpenablePayment } from './receipt_rules';
import { methodOf } from './report_rules';

type Open = (paymentId: string | number) => void;

export function ReviewQueue({ queue, onOpen }: { queue: VerificationItem[]; onOpen: Open }) {
  const { t, language } = useLanguage();
  return (
    <div class="review-queue scroll-y">
      {queue.map((item) => (
        <button type="button" key={item.payment_id} class="review-entry" onClick={() => onOpen(item.payment_id)}
          data-payment-id={item.payment_id}>
          <span class="review-entry__start">
            <span class="review-entry__number unicode-bidi-isolate">{item.order_number}</span>
            <span class="review-entry__name" dir="auto">{item.customer_name || '—'}</span>
            <span class="review-entry__phone unicode-bidi-isolate">{item.customer_phone || '—'}</span>
            <span class="review-entry__method">
              {paymentMethodLabel(item.method, language)}
              {item.receipt_uploaded_at ? ` · ${muscatDateTime(item.receipt_uploaded_at, language)}` : ''}
            </span>
          </span>
          <span class="review-entry__end">
            <span class="review-entry__amount">{localizeMoney(item.amount_display, language)}</span>
            <Badge tone={paymentStatusTone(item.payment_status)}>{paymentStatusLabel(item.payment_status, language)}</Badge>
            <span class="review-entry__open">{t('payment_review.open_receipt')}</span>
          </span>
        </button>
      ))}
    </div>
  );
}

export function PaymentHistory({ payments, onOpen }: { payments: Payment[]; onOpen: Open }) {
  const { t, language } = useLanguage();
  return (
    <div class="bo-table scroll-y">
      <table>
        <thead>
          <tr>
            {['th_order', 'th_customer', 'th_amount', 'th_method', 'th_status', 'th_date'].map((k) => <th key={k}>{t(`payments.${k}`)}</th>)}
          </tr>
        </thead>
        <tbody>
          {payments.map((p) => {
            const openable = isOpenablePayment(p);
            return (
              <tr key={p.id} class={openable ? 'is-openable' : undefined} onClick={openable ? () => onOpen(p.id) : undefined}
                data-payment-id={p.id}>
                <td class="unicode-bidi-isolate bo-strong">{p.order_number}</td>
                <td class="text-own-direction" dir="auto">{p.customer_name || '—'}</td>
                <td class="bo-num">{localizeMoney(p.amount_display, language)}</td>
                <td>{methodOf(p, language)}</td>
                <td>
                  <Badge tone={paymentStatusTone(p.status)}>{paymentStatusLabel(p.status, language)}</Badge>
                  {openable && <div class="bo-open">{t('payment_review.open_receipt')}</div>}
                </td>
                <td class="bo-muted"><span class="unicode-bidi-isolate">{muscatDateTime(p.paid_at || p.created_at, language)}</span></td>
              </tr>
            );
          })}
        </tbody>
      </table>
    </div>
  );
}
