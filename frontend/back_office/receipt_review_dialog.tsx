import { useLanguage } from '../i18n/language';
import { REJECTION_REASONS, type RejectionReason, type VerificationDetail } from '../services/record_types';
import { localizeMoney, paymentMethodLabel, paymentStatusLabel, paymentStatusTone } from '../services/display_texts';
import { Badge, Button, EmptyState, Modal } from '../ui';
import { isPdfReceipt, isSettled } from './receipt_rules';
import { ReceiptViewer } from './receipt_viewer';

export interface RejectForm {
  open: boolean;
  reason: RejectionReason;
  note: string;
}

export interface ReceiptReviewDialogProps {
  detail: VerificationDetail | null;
  loading: boolean;
  /** A detail that could not be loaded: its text, shown with only Close. */
  loadError: string | null;
  acting: boolean;
  error: string | null;
  viewer: string | null;
  reject: RejectForm;
  onClose: () => void;
  onView: (address: string | null) => void;
  onVerify: () => void;
  onToggleReject: () => void;
  onReasonChange: (reason: RejectionReason) => void;
  onNoteChange: (note: string) => void;
  onReject: () => void;
  onRequestNew: () => void;
}

function Facts(props: ReceiptReviewDialogProps & { detail: VerificationDetail }) {
  const { t, language } = useLanguage();
  const { detail, acting, error, reject } = props;
  const transfer = detail.transfer ?? {};
  const order = detail.order ?? { number: '' };
  const duplicates = detail.active_receipt?.duplicates ?? [];
  const history = Array.isArray(detail.history) ? detail.history : [];
  return (
    <div class="receipt-facts scroll-y">
      <div class="receipt-box receipt-box--expected">
        <div class="receipt-box__label">{t('payment_review.expected_amount')}</div>
        <div class="receipt-box__amount">{localizeMoney(detail.amount_display, language)}</div>
        <div class="receipt-box__line">
          {t('payment_review.expected_recipient')}: <strong>{transfer.beneficiary_name || '—'}</strong>
        </div>
        <Badge tone={paymentStatusTone(detail.payment_status)}>{paymentStatusLabel(detail.payment_status, language)}</Badge>
      </div>
      <div class="receipt-box">
        <div class="receipt-box__line">{t('payment_review.customer')}: {order.customer_name || '—'}</div>
        <div class="receipt-box__line unicode-bidi-isolate receipt-box__ltr">{order.customer_phone || '—'}</div>
        <div class="receipt-box__line">
          {paymentMethodLabel(detail.method, language)}
          {transfer.bank_name ? ` · ${transfer.bank_name}` : ''}
        </div>
        {transfer.account_number && <div class="receipt-box__line unicode-bidi-isolate receipt-box__ltr">{transfer.account_number}</div>}
        {transfer.wallet_phone && <div class="receipt-box__line unicode-bidi-isolate receipt-box__ltr">{transfer.wallet_phone}</div>}
      </div>
      {duplicates.length > 0 && (
        <div class="receipt-box receipt-box--danger" role="alert">
          {t('payment_review.duplicate', { number: duplicates[0].order_number })}
        </div>
      )}
      {history.length > 1 && (
        <div class="receipt-box">
          <div class="receipt-box__label">{t('payment_review.history')}</div>
          {history.map((a) => (
            <button type="button" key={a.id} class="receipt-attempt" onClick={() => props.onView(a.file_url ?? null)}>
              <span><span class="unicode-bidi-isolate">#{a.attempt_number}</span> · {paymentStatusLabel(a.status, language)}</span>
              <span class="receipt-attempt__view">{t('payment_review.view')}</span>
            </button>
          ))}
        </div>
      )}
      {error && <div class="receipt-facts__error" role="alert">{error}</div>}
      {isSettled(detail.payment_status) ? (
        <div class="receipt-facts__settled">{t('payment_review.already_verified')}</div>
      ) : (
        <div class="receipt-facts__actions">
          <Button variant="primary" disabled={acting} onClick={props.onVerify}>{t('payment_review.confirm')}</Button>
          <Button variant="secondary" disabled={acting} onClick={props.onToggleReject}>{t('payment_review.reject')}</Button>
          <Button variant="ghost" disabled={acting} onClick={props.onRequestNew}>{t('payment_review.request_new')}</Button>
        </div>
      )}
      {reject.open && (
        <div class="receipt-box receipt-box--danger receipt-reject">
          <label class="receipt-reject__label">
            {t('payment_review.reject_reason')}
            <select class="ui-input" value={reject.reason}
              onChange={(e) => props.onReasonChange((e.currentTarget as HTMLSelectElement).value as RejectionReason)}>
              {REJECTION_REASONS.map((id) => <option key={id} value={id}>{t(`payment_review.reason_${id}`)}</option>)}
            </select>
          </label>
          <textarea class="ui-input" rows={2} placeholder={t('payment_review.note_placeholder')} value={reject.note}
            onInput={(e) => props.onNoteChange((e.currentTarget as HTMLTextAreaElement).value)} />
          <Button variant="primary" disabled={acting} onClick={props.onReject}>{t('payment_review.confirm_reject')}</Button>
        </div>
      )}
    </div>
  );
}

export function ReceiptReviewDialog(props: ReceiptReviewDialogProps) {
  const { t } = useLanguage();
  const { detail, loading, loadError, acting, viewer } = props;
  const number = detail?.order?.number;
  let body;
  if (detail && !loading) {
    body = (
      <div class="receipt-dialog__columns">
        <ReceiptViewer address={viewer} filename={detail.active_receipt?.filename} pdf={isPdfReceipt(detail.active_receipt)} />
        <Facts {...props} detail={detail} />
      </div>
    );
  } else if (loadError !== null && !loading) {
    body = <EmptyState title={t('payments.load_failed')} detail={loadError} />;
  } else {
    body = <EmptyState title={t('payments.loading')} />;
  }
  return (
    <Modal class="receipt-dialog">
      <div class="receipt-dialog__panel" role="dialog" aria-modal="true" aria-label={t('payment_review.dialog_title')}>
        <div class="receipt-dialog__bar">
          <h2 class="receipt-dialog__title">
            {t('payment_review.dialog_title')}
            {detail && !loading && number ? <> — <span class="unicode-bidi-isolate">{number}</span></> : null}
          </h2>
          <Button variant="ghost" disabled={acting} onClick={props.onClose}>{t('payment_review.close')}</Button>
        </div>
        {body}
      </div>
    </Modal>
  );
}
