import { useLanguage } from '../i18n/language';
import { Card, EmptyState, Icons, PageHeader, StatChip, TextInput } from '../ui';
import { customerTotal, lastOrderDate } from './customer_rules';
import { useCustomers } from './use_customers';
import './back_office.css';

export const CUSTOMERS_PATH = '/customers';

export function CustomersPage() {
  const { t, language } = useLanguage();
  const { query, setQuery, rows, error, loading } = useCustomers();
  const currency = t('common.currency_omr');

  let content;
  if (loading) content = <EmptyState title={t('customers.loading')} />;
  else if (error !== null) content = <EmptyState title={t('customers.load_failed')} detail={error} />;
  else if (rows.length === 0) content = <EmptyState title={t('customers.empty')} />;
  else {
    content = (
      <div class="bo-table scroll-y">
        <table>
          <thead>
            <tr>{['th_name', 'th_phone', 'th_orders', 'th_total', 'th_last'].map((k) => <th key={k}>{t(`customers.${k}`)}</th>)}</tr>
          </thead>
          <tbody>
            {rows.map((c) => (
              <tr key={c.phone} class="is-hoverable">
                <td class="bo-medium">{c.name || '—'}</td>
                <td><span class="unicode-bidi-isolate">{c.phone || '—'}</span></td>
                <td class="bo-num">{c.order_count ?? '—'}</td>
                <td class="bo-num">{customerTotal(c, currency, language)}</td>
                <td class="bo-muted"><span class="unicode-bidi-isolate">{lastOrderDate(c.last_order_at)}</span></td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    );
  }

  return (
    <div class="page-fit" data-screen="customers">
      <PageHeader icon={<Icons.customers size={22} />} title={t('customers.title')} description={t('customers.description')}
        actions={<StatChip value={rows.length} label={t('customers.count_label')} />}
        filters={
          <div class="bo-search">
            <TextInput type="search" value={query} placeholder={t('customers.search_placeholder')}
              onInput={(e) => setQuery((e.currentTarget as HTMLInputElement).value)} />
          </div>
        } />
      <Card class="bo-card">{content}</Card>
    </div>
  );
}
