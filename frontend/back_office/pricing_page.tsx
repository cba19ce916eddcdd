import type { ComponentChildren } from 'preact';
import { useLanguage } from '../i18n/language';
import type { FinishingPrice, PricingRule } from '../services/record_types';
import { Badge, Button, Card, EmptyState, Icons, PageHeader } from '../ui';
import { colorModeLabel, finishingName, localizeMoney } from '../services/display_texts';
import { PriceRow } from './price_row';
import { isRowBusy, unsavedCount } from './pricing_rules';
import { usePricing } from './use_pricing';
import './back_office.css';

export const PRICING_PATH = '/pricing';

interface PricingCardProps {
  name: string;
  tone: 'primary' | 'success';
  icon: ComponentChildren;
  title: string;
  sub: string;
  badge: 'info' | 'success';
  empty: string;
  rows: ComponentChildren[];
}

function PricingCard({ name, tone, icon, title, sub, badge, empty, rows }: PricingCardProps) {
  return (
    <Card class="pricing-card" data-card={name}>
      <div class="pricing-card__head">
        <span class={`pricing-card__icon pricing-card__icon--${tone}`}>{icon}</span>
        <div class="pricing-card__titles">
          <div class="pricing-card__title">{title}</div>
          <div class="pricing-card__sub truncate">{sub}</div>
        </div>
        <Badge tone={badge}>{rows.length}</Badge>
      </div>
      <div class="pricing-card__list scroll-y">{rows.length === 0 ? <EmptyState title={empty} /> : rows}</div>
    </Card>
  );
}

export function PricingPage() {
  const { t, language } = useLanguage();
  const { pricing, error, loading, reload, running, rules, setRules, finishing, setFinishing, save, toggle } = usePricing();

  if (loading) return <div class="page-fit"><EmptyState title={t('pricing.loading')} /></div>;
  if (error !== null || !pricing) return <div class="page-fit"><EmptyState title={t('pricing.load_failed')} detail={error} /></div>;

  const unsaved = unsavedCount(pricing, rules, finishing);
  const ruleRow = (r: PricingRule) => (
    <PriceRow key={r.id} id={r.id} title={`${r.paper_size ?? '—'} · ${colorModeLabel(r.color_mode, language)}`}
      icon={r.color_mode === 'color' ? <Icons.color size={16} /> : <Icons.pages size={16} />}
      tone={r.color_mode === 'color' ? 'warning' : 'primary'}
      display={`${localizeMoney(r.price_display, language)} ${t('pricing.per_page_suffix')}`}
      stored={r.price_per_page} entry={rules[String(r.id)]} active={r.is_active} busy={isRowBusy(running, 'rule', r.id)}
      onEntry={(text) => setRules((e) => ({ ...e, [String(r.id)]: text }))}
      onSave={() => void save('rule', r.id, rules[String(r.id)])}
      onToggle={(next) => void toggle('rule', r.id, r.is_active, next)} />
  );
  const finishRow = (f: FinishingPrice) => (
    <PriceRow key={f.id} id={f.id} title={finishingName(f.name_ar, language)} icon={<Icons.staple size={16} />} tone="success"
      display={localizeMoney(f.price_display, language)}
      stored={f.price_baisa} entry={finishing[String(f.id)]} active={f.is_active} busy={isRowBusy(running, 'finish', f.id)}
      onEntry={(text) => setFinishing((e) => ({ ...e, [String(f.id)]: text }))}
      onSave={() => void save('finish', f.id, finishing[String(f.id)])}
      onToggle={(next) => void toggle('finish', f.id, f.is_active, next)} />
  );

  return (
    <div class="page-fit pricing" data-screen="pricing">
      <PageHeader icon={<Icons.pricing size={22} />} title={t('pricing.title')} description={t('pricing.description')}
        actions={
          <>
            {unsaved > 0 ? <Badge tone="warning">{t('pricing.unsaved', { count: unsaved })}</Badge>
              : <Badge tone="success">{t('pricing.synced')}</Badge>}
            <Button variant="secondary" onClick={() => void reload()}>
              <Icons.refresh size={14} />
              {t('pricing.refresh')}
            </Button>
          </>
        } />
      <div class="pricing__cards">
        <PricingCard name="rules" tone="primary" icon={<Icons.pages size={15} />} title={t('pricing.per_page_title')}
          sub={t('pricing.per_page_sub')} badge="info" empty={t('pricing.no_rules')} rows={pricing.rules.map(ruleRow)} />
        <PricingCard name="finishing" tone="success" icon={<Icons.staple size={15} />} title={t('pricing.finishing_title')}
          sub={t('pricing.finishing_sub')} badge="success" empty={t('pricing.no_finishing')} rows={pricing.finishing.map(finishRow)} />
      </div>
    </div>
  );
}
