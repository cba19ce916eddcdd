// The pricing page's data: the price list (loaded at once and on refresh; only
// the latest load started applies), the prices typed but not yet saved, and
// saving a price or switching a row, busy per row.
import { useState } from 'preact/hooks';
import { useLanguage } from '../i18n/language';
import { errorText } from '../services/error_texts';
import { ApiClient } from '../services/api_client';
import type { Pricing } from '../services/record_types';
import { useAuth } from '../services/session';
import { useLoaded } from '../services/use_loader';
import { useMounted } from '../services/use_mounted';
import { useToast } from '../ui';
import {
  finishEntries, priceMarker, priceToSend, ruleEntries, switchMarker, withActive, withMarker, type Entries, type RowKind,
} from './pricing_rules';

export function usePricing() {
  const { token } = useAuth();
  const { t } = useLanguage();
  const { push } = useToast();
  const [running, setRunning] = useState<ReadonlySet<string>>(new Set());
  const [rules, setRules] = useState<Entries>({});
  const [finishing, setFinishing] = useState<Entries>({});
  const shown = useMounted();

  const { value: pricing, setValue: setPricing, error, loading, reload } = useLoaded({
    rule: 'latest-start',
    read: () => (token ? ApiClient.pricing(token) : null),
    shape: (answer): Pricing => ({
      rules: Array.isArray(answer?.rules) ? answer.rules : [],
      finishing: Array.isArray(answer?.finishing) ? answer.finishing : [],
    }),
    apply: (next) => {
      setRules(ruleEntries(next));
      setFinishing(finishEntries(next));
    },
    failure: (err) => errorText(err, t('pricing.load_failed')),
    restartOn: [token],
  });

  const toast = (title: string, tone: 'success' | 'danger') => push({ title, tone, osNotify: false });
  const mark = (marker: string, on: boolean) => setRunning((r) => withMarker(r, marker, on));

  const save = async (kind: RowKind, id: string | number, entry: string | undefined) => {
    const price = priceToSend(entry);
    if (price === null) {
      toast(t('pricing.valid_price'), 'danger');
      return;
    }
    if (!token) return;
    const marker = priceMarker(id);
    mark(marker, true);
    try {
      if (kind === 'rule') await ApiClient.updatePricingRule(token, id, { price_per_page: price });
      else await ApiClient.updateFinishing(token, id, { price_baisa: price });
      if (!shown()) return;
      toast(t(kind === 'rule' ? 'pricing.rule_saved' : 'pricing.finish_saved'), 'success');
      void reload();
    } catch (err) {
      if (!shown()) return;
      toast(errorText(err, t('pricing.save_failed')), 'danger');
    }
    mark(marker, false);
  };

  const toggle = async (kind: RowKind, id: string | number, was: boolean, next: boolean) => {
    if (!token) return;
    const marker = switchMarker(kind, id);
    mark(marker, true);
    setPricing((p) => (p ? withActive(p, kind, id, next) : p));
    try {
      if (kind === 'rule') await ApiClient.updatePricingRule(token, id, { is_active: next });
      else await ApiClient.updateFinishing(token, id, { is_active: next });
      if (!shown()) return;
      toast(t(next ? 'pricing.visible_toast' : 'pricing.hidden_toast'), 'success');
    } catch (err) {
      if (!shown()) return;
      setPricing((p) => (p ? withActive(p, kind, id, was) : p));
      toast(errorText(err, t('pricing.update_failed')), 'danger');
    }
    mark(marker, false);
  };

  return { pricing, error, loading, reload, running, rules, setRules, finishing, setFinishing, save, toggle };
}
