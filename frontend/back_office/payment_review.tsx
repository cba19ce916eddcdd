import { useLanguage } from '../i18n/language';
import { Button, Card, EmptyState, Icons, PageHeader, StatChip } from '../ui';
import { PaymentHistory, ReviewQueue } from './payment_parts';
import { ReceiptReviewDialog } from './receipt_review_dialog';
import { usePaymentReview } from './use_payment_review';
import './back_office.css';

export const PAYMENTS_PATH = '/payments';

export function PaymentReview() {
  const { t } = useLanguage();
  const review = usePaymentReview();
  const { tab, queue, payments, loading, error } = review;
  const open = (paymentId: string | number) => void review.open(paymentId);

  let content;
  if (loading) content = <EmptyState title={t('payments.loading')} />;
  else if (error !== null) content = <EmptyState title={t('payments.load_failed')} detail={error} />;
  else if (tab === 'verify' && queue.length === 0) content = <EmptyState title={t('payment_review.queue_empty')} />;
  else if (tab === 'verify') content = <ReviewQueue queue={queue} onOpen={open} />;
  else if (payments.length === 0) content = <EmptyState title={t('payments.empty')} />;
  else content = <PaymentHistory payments={payments} onOpen={open} />;

  return (
    <div class="page-fit" data-screen="payments">
      <PageHeader icon={<Icons.payments size={22} />} title={t('payments.title')} description={t('payment_review.description')}
        actions={
          <>
            <StatChip value={queue.length} label={t('payment_review.to_review')} />
            <Button variant="secondary" disabled={loading} onClick={() => void review.load()}>{t('payment_review.refresh')}</Button>
          </>
        } />
      <div class="bo-tabs">
        <Button variant={tab === 'verify' ? 'primary' : 'secondary'} onClick={() => review.setTab('verify')}>{t('payment_review.tab_verify')}</Button>
        <Button variant={tab === 'all' ? 'primary' : 'secondary'} onClick={() => review.setTab('all')}>{t('payments.history')}</Button>
      </div>
      <Card class="bo-card">{content}</Card>
      {review.dialogOpen && (
        <ReceiptReviewDialog detail={review.detail} loading={review.detailLoading} loadError={review.detailError} acting={review.acting}
          error={review.dialogError} viewer={review.viewer} reject={review.reject} onClose={review.close} onView={review.setViewer}
          onVerify={review.verify} onToggleReject={review.toggleReject} onReasonChange={review.setReason} onNoteChange={review.setNote}
          onReject={review.rejectReceipt} onRequestNew={review.requestNew} />
      )}
    </div>
  );
}
