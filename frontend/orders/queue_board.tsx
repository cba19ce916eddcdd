import { useMemo } from 'preact/hooks';
import { useLanguage } from '../i18n/language';
import { EmptyState, Icons, PageHeader, StatChip } from '../ui';
import { StageColumn } from './queue_card';
import { splitStages, STAGES } from './queue_rules';
import { usePolledOrders } from './use_polled_orders';
import './counter.css';

export const QUEUE_PATH = '/queue';

export const QUEUE_RELOAD_MS = 15_000;

export function QueueBoard() {
  const { t } = useLanguage();
  const { orders, error, loading } = usePolledOrders(QUEUE_RELOAD_MS, t('queue.load_failed'));
  const stages = useMemo(() => splitStages(orders), [orders]);
  const count = stages.next.length + stages.printing.length + stages.ready.length;

  let body;
  if (loading) body = <EmptyState title={t('queue.loading')} />;
  else if (error !== null) body = <EmptyState title={t('queue.load_failed')} detail={error} />;
  else {
    body = (
      <div class="queue-board">
        {STAGES.map((stage) => <StageColumn key={stage.titleKey} stage={stage} orders={stages[stage.id]} />)}
      </div>
    );
  }

  return (
    <div class="page-fit" data-screen="queue">
      <PageHeader icon={<Icons.queue size={22} />} title={t('queue.title')} description={t('queue.description')}
        actions={<StatChip value={count} label={t('queue.count_label')} />} />
      {body}
    </div>
  );
}
