import { useLanguage } from '../i18n/language';
import type { PrinterInfo } from '../print_agent/agent';
import { Badge, Button, Card, EmptyState, Icons, PageHeader, StatChip } from '../ui';
import { isPrinterReady, printerBadges, testButtonLabel } from './printers_rules';
import { usePrinters } from './use_printers';
import './counter.css';

export const PRINTERS_PATH = '/printers';

interface CardProps {
  printer: PrinterInfo;
  testingId: string | null;
  onTest: () => void;
}

function PrinterCard({ printer, testingId, onTest }: CardProps) {
  const { t, language } = useLanguage();
  const ready = isPrinterReady(printer);
  return (
    <Card class="printer-card" data-printer-id={printer.id}>
      <div class="printer-card__top">
        <span class="printer-card__tile"><Icons.printer size={18} /></span>
        <span class="printer-card__name truncate" title={printer.name}>{printer.name}</span>
      </div>
      <div class="printer-card__badges">
        {printerBadges(printer, t, language).map((b, i) => <Badge key={i} tone={b.tone}>{b.text}</Badge>)}
      </div>
      <div class="printer-card__queue">{t('printers.queue_label', { count: printer.queueCount ?? '—' })}</div>
      {!ready && <div class="printer-card__hint">{t('printers.offline_hint')}</div>}
      <Button class="printer-card__test" disabled={testingId !== null || !ready}
        title={ready ? undefined : t('printers.test_offline')} onClick={onTest}>
        {testButtonLabel(printer, testingId, t)}
      </Button>
    </Card>
  );
}

export function PrintersPage() {
  const { t } = useLanguage();
  const { printers, error, loading, reload, testingId, runTest } = usePrinters();

  let body;
  if (loading) body = <EmptyState title={t('printers.discovering')} />;
  else if (error !== null) body = <EmptyState title={t('printers.conn_failed')} detail={error} />;
  else if (printers.length === 0) body = <EmptyState title={t('printers.empty')} detail={t('printers.empty_detail')} />;
  else {
    body = (
      <div class="printer-grid">
        {printers.map((p) => <PrinterCard key={p.id} printer={p} testingId={testingId} onTest={() => void runTest(p)} />)}
      </div>
    );
  }

  return (
    <div class="page-fit" data-screen="printers">
      <PageHeader icon={<Icons.printer size={22} />} title={t('printers.title')} description={t('printers.description')}
        actions={
          <>
            {/* the printers in the list: none before the first answer, the previous ones while refreshing */}
            <StatChip value={printers.length} label={t('printers.count_label')} />
            <Button variant="secondary" disabled={loading || testingId !== null} onClick={() => void reload()}>
              <Icons.refresh size={14} />
              {t('printers.refresh')}
            </Button>
          </>
        } />
      <div class="printers-body scroll-y">{body}</div>
    </div>
  );
}
