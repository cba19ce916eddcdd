// The payment review screen's state: the verification queue and the payment
// history, the receipt open in the dialog and the decision on it.
import { useState } from 'preact/hooks';
import { useLanguage } from '../i18n/language';
import { errorText } from '../services/error_texts';
import { ApiClient, asList } from '../services/api_client';
import { failureText } from '../services/failure_text';
import type { Payment, RejectionReason, VerificationDetail, VerificationItem } from '../services/record_types';
import { useAuth } from '../services/session';
import { useLoaded, useLoader } from '../services/use_loader';
import { useMounted } from '../services/use_mounted';
import type { RejectForm } from './receipt_review_dialog';

export type Tab = 'verify' | 'all';

const NO_LISTS: { payments: Payment[]; queue: VerificationItem[] } = { payments: [], queue: [] };

export function usePaymentReview() {
  const { token } = useAuth();
  const { t } = useLanguage();
  const [tab, setTab] = useState<Tab>('verify');
  const [detail, setDetail] = useState<VerificationDetail | null>(null);
  const [detailLoading, setDetailLoading] = useState(false);
  const [detailError, setDetailError] = useState<string | null>(null);
  const [acting, setActing] = useState(false);
  const [dialogError, setDialogError] = useState<string | null>(null);
  const [reject, setReject] = useState<RejectForm>({ open: false, reason: 'wrong_amount', note: '' });
  const [viewer, setViewer] = useState<string | null>(null);
  const shown = useMounted();

  const lists = useLoaded({
    rule: 'latest-start',
    read: () => (token ? Promise.all([ApiClient.payments(token), ApiClient.paymentVerificationQueue(token)]) : null),
    shape: ([history, waiting]) => ({ payments: asList<Payment>(history), queue: asList<VerificationItem>(waiting) }),
    failure: (err) => failureText(err, t('payments.load_failed')),
    loadingEachTime: true,
    restartOn: [token],
  });
  const load = lists.reload;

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
      // an answer that is not a record is no detail to show: the dialog's failure text, with no detail line
      if (!answer || typeof answer !== 'object') {
        setDetail(null);
        setDetailError('');
        setDetailLoading(false);
        return;
      }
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

  return {
    tab, setTab, ...(lists.value ?? NO_LISTS), error: lists.error, loading: lists.loading, load, open,
    detail, detailLoading, detailError, acting, dialogError, reject, viewer, setViewer,
    toggleReject: () => setReject((r) => ({ ...r, open: !r.open })),
    setReason: (reason: RejectionReason) => setReject((r) => ({ ...r, reason })),
    setNote: (note: string) => setReject((r) => ({ ...r, note })),
    dialogOpen: detail !== null || detailLoading || detailError !== null,
    close, verify, rejectReceipt, requestNew,
  };
}

export type PaymentReviewState = ReturnType<typeof usePaymentReview>;
