import { useState } from 'preact/hooks';
import { useLanguage } from '../i18n/language';
import { errorText } from '../services/api';
import { ApiClient, asList } from '../services/api_client';
import { failureText } from '../services/failure_text';
import type { Payment, RejectionReason, VerificationDetail, VerificationItem } from '../services/records';
import { useAuth } from '../services/session';
import { useLoader } from '../services/use_loader';
import { useMounted } from '../services/use_mounted';
import { localizeMoney, paymentMethodLabel, paymentStatusLabel, paymentStatusTone } from '../services/vocabulary';
import { Badge, Button, Card, EmptyState, Icons, PageHeader, StatChip } from '../ui';
import { muscatDateTime } from './date_time';
import { ReceiptReviewDialog, type RejectForm } from './receipt_review_dialog';
import { isOpenablePayment } from './receipt_rules';
import { methodOf } from './report_rules';
import './back_office.css';

type Tab = 'verify' | 'all';

export function PaymentReview() {
  const { token } = useAuth();
  const { t, language } = useLanguage();
  const [tab, setTab] = useState<Tab>('verify');
  const [queue, setQueue] = useState<VerificationItem[]>([]);
  const [payments, setPayments] = useState<Payment[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [loading, setLoading] = useState(true);
  const [detail, setDetail] = useState<VerificationDetail | null>(null);
  const [detailLoading, setDetailLoading] = useState(false);
  const [detailError, setDetailError] = useState<string | null>(null);
  const [acting, setActing] = useState(false);
  const [dialogError, setDialogError] = useState<string | null>(null);
  const [reject, setReject] = useState<RejectForm>({ open: false, reason: 'wrong_amount', note: '' });
  const [viewer, setViewer] = useState<string | null>(null);
  const shown = useMounted();

  const { reload: load } = useLoader({
    rule: 'latest-start',
    read: () => (token ? Promise.all([ApiClient.payments(token), ApiClient.paymentVerificationQueue(token)]) : null),
    start: () => setLoading(true),
    apply: ([history, waiting]) => {
      setPayments(asList<Payment>(history));
      setQueue(asList<VerificationItem>(waiting));
      setError(null);
      setLoading(false);
    },
    fail: (err) => {
      setError(failureText(err, t('payments.load_failed')));
      setLoading(false);
    },
    restartOn: [token],
  });

  const { reload: open } = useLoader<VerificationDetail, string | number>({
    rule: 'latest-start',
    read: (paymentId) => (token && paymentId !== undefined ? ApiClient.paymentVerificationDetail(token, paymentId) : null),
    start: () => {
      setDetailLoading(true);
      setDetailError(null);
      setDialogError(null);
      setReject((r) => ({ ...r, open: false }));
    },
    apply: (answer) => {
      setDetail(answer);
      setViewer(answer?.active_receipt?.file_url ?? null);
      setTab('verify');
      setDetailLoading(false);
    },
    fail: (err) => {
      setDetail(null);
      setDetailError(errorText(err, t('payments.load_failed')));
      setDetailLoading(false);
    },
  });

  const close = () => {
    if (detailLoading) return;
    setDetail(null);
    setDetailError(null);
  };

  // One decision at a time: the dialog's buttons are disabled while acting.
  const decide = async (call: (tok: string, id: string | number) => Promise<void>, fallback: string, after?: () => void) => {
    if (!token || !detail) return;
    setActing(true);
    setDialogError(null);
    try {
      await call(token, detail.payment_id);
      if (!shown()) return;
      setDetail(null);
      after?.();
      setTab('verify');
      void load();
    } catch (err) {
      if (!shown()) return;
      setDialogError(errorText(err, fallback));
    }
    setActing(false);
  };

  const verify = () => {
    if (!window.confirm(t('payment_review.confirm_question'))) return;
    void decide(ApiClient.verifyPayment, t('payment_review.verify_failed'));
  };
  const rejectReceipt = () =>
    void decide((tok, id) => ApiClient.rejectPayment(tok, id, reject.reason, reject.note), t('payment_review.reject_failed'),
      () => setReject((r) => ({ ...r, open: false })));
  const requestNew = () =>
    void decide((tok, id) => ApiClient.requestNewReceipt(tok, id, 'unreadable_receipt'), t('payment_review.request_failed'));

  const dialogOpen = detail !== null || detailLoading || detailError !== null;

  let content;
  if (loading) content = <EmptyState title={t('payments.loading')} />;
  else if (error !== null) content = <EmptyState title={t('payments.load_failed')} detail={error} />;
  else if (tab === 'verify' && queue.length === 0) content = <EmptyState title={t('payment_review.queue_empty')} />;
  else if (tab === 'verify') {
    content = (
      <div class="review-queue scroll-y">
        {queue.map((item) => (
          <button type="button" key={item.payment_id} class="review-entry" onClick={() => void open(item.payment_id)}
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
  } else if (payments.length === 0) content = <EmptyState title={t('payments.empty')} />;
  else {
    content = (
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
                <tr key={p.id} class={openable ? 'is-openable' : undefined} onClick={openable ? () => void open(p.id) : undefined}
                  data-payment-id={p.id}>
                  <td class="unicode-bidi-isolate bo-strong">{p.order_number}</td>
                  <td dir="auto">{p.customer_name || '—'}</td>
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

  return (
    <div class="page-fit" data-screen="payments">
      <PageHeader icon={<Icons.payments size={22} />} title={t('payments.title')} description={t('payment_review.description')}
        actions={
          <>
            <StatChip value={queue.length} label={t('payment_review.to_review')} />
            <Button variant="secondary" disabled={loading} onClick={() => void load()}>{t('payment_review.refresh')}</Button>
          </>
        } />
      <div class="bo-tabs">
        <Button variant={tab === 'verify' ? 'primary' : 'secondary'} onClick={() => setTab('verify')}>{t('payment_review.tab_verify')}</Button>
        <Button variant={tab === 'all' ? 'primary' : 'secondary'} onClick={() => setTab('all')}>{t('payments.history')}</Button>
      </div>
      <Card class="bo-card">{content}</Card>
      {dialogOpen && (
        <ReceiptReviewDialog detail={detail} loading={detailLoading} loadError={detailError} acting={acting} error={dialogError}
          viewer={viewer} reject={reject} onClose={close} onView={setViewer} onVerify={verify}
          onToggleReject={() => setReject((r) => ({ ...r, open: !r.open }))}
          onReasonChange={(reason: RejectionReason) => setReject((r) => ({ ...r, reason }))}
          onNoteChange={(note) => setReject((r) => ({ ...r, note }))}
          onReject={rejectReceipt} onRequestNew={requestNew} />
      )}
    </div>
  );
}
