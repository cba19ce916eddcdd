// The reports page's data: today's figures, the active orders and the
// payments (loaded at once and on refresh; only the latest load started
// applies), and the two exports of them.
import { useState } from 'preact/hooks';
import { useLanguage } from '../i18n/language';
import { ApiClient, asList } from '../services/api_client';
import { failureText } from '../services/failure_text';
import type { Order, Payment, Stats } from '../services/record_types';
import { useAuth } from '../services/session';
import { useLoaded } from '../services/use_loader';
import { useMounted } from '../services/use_mounted';
import { useToast } from '../ui';
import { exportSheetsCsv, openPrintableReport } from './exports';
import { exportSheets, reportInput } from './report_rules';

const NOTHING_LOADED: { stats: Stats | null; orders: Order[]; payments: Payment[] } = { stats: null, orders: [], payments: [] };

export function useReports() {
  const { token, me } = useAuth();
  const { t, language } = useLanguage();
  const { push } = useToast();
  const [exporting, setExporting] = useState<null | 'excel' | 'pdf'>(null);
  const shown = useMounted();

  const { value, error, loading, reload } = useLoaded({
    rule: 'latest-start',
    read: () => (token ? Promise.all([ApiClient.stats(token), ApiClient.orders(token), ApiClient.payments(token)]) : null),
    shape: ([s, list, paid]) => ({
      stats: s && typeof s === 'object' ? s : null,
      orders: asList<Order>(list),
      payments: asList<Payment>(paid),
    }),
    failure: (err) => failureText(err, t('reports.load_failed')),
    restartOn: [token],
  });
  const { stats, orders, payments } = value ?? NOTHING_LOADED;

  const exportExcel = async () => {
    setExporting('excel');
    try {
      const result = await exportSheetsCsv(t('reports.file_name'), exportSheets(stats, orders, payments, t, language));
      if (shown() && result === 'saved') push({ title: t('reports.excel_saved'), tone: 'success' });
    } catch (err) {
      if (shown()) push({ title: t('reports.excel_failed'), detail: failureText(err) || null, tone: 'danger' });
    }
    if (shown()) setExporting(null);
  };

  const exportPdf = async () => {
    setExporting('pdf');
    try {
      const result = await openPrintableReport(reportInput(stats, orders, payments, me?.store?.name, t, language));
      if (!shown()) return;
      if (result === 'opened') push({ title: t('reports.pdf_opened'), detail: t('reports.pdf_opened_detail'), tone: 'success' });
      else if (result === 'saved') push({ title: t('reports.pdf_saved'), tone: 'success' });
    } catch (err) {
      if (shown()) push({ title: t('reports.pdf_failed'), detail: failureText(err) || null, tone: 'danger' });
    }
    if (shown()) setExporting(null);
  };

  return { stats, orders, payments, error, loading, reload, exporting, exportExcel, exportPdf };
}
