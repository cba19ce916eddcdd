// The customers page's data: the store's customers (loaded at once; only the
// latest load started applies) and the ones the search matches.
import { useMemo, useState } from 'preact/hooks';
import { useLanguage } from '../i18n/language';
import { ApiClient, asList } from '../services/api_client';
import { failureText } from '../services/failure_text';
import type { Customer } from '../services/record_types';
import { useAuth } from '../services/session';
import { useLoaded } from '../services/use_loader';
import { filterCustomers } from './customer_rules';

export function useCustomers() {
  const { token } = useAuth();
  const { t } = useLanguage();
  const [query, setQuery] = useState('');
  const { value: customers, error, loading } = useLoaded({
    rule: 'latest-start',
    read: () => (token ? ApiClient.customers(token) : null),
    shape: (answer) => asList<Customer>(answer),
    failure: (err) => failureText(err, t('customers.load_failed')),
    restartOn: [token],
  });

  const rows = useMemo(() => filterCustomers(customers ?? [], query), [customers, query]);
  return { query, setQuery, rows, error, loading };
}
