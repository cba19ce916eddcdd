import { useLanguage } from '../i18n/language';
import type { SortDir } from './column_sort';

export interface SortHeaderProps {
  label: string;
  active: boolean;
  dir: SortDir;
  onClick: () => void;
  className?: string;
}

export function SortHeader({ label, active, dir, onClick, className }: SortHeaderProps) {
  const { t } = useLanguage();
  const strong = (mark: SortDir) => (active && dir === mark ? ' sort-header__mark--on' : '');
  return (
    <th class={`sort-header${active ? ' sort-header--active' : ''}${className ? ` ${className}` : ''}`} aria-sort={active ? (dir === 'asc' ? 'ascending' : 'descending') : undefined}>
      <button type="button" class="sort-header__button" title={t(dir === 'asc' ? 'component.sort_asc' : 'component.sort_desc')} onClick={onClick}>
        <span class="sort-header__label">{label}</span>
        <span class="sort-header__marks" aria-hidden="true">
          <span class={`sort-header__mark${strong('asc')}`}>▲</span>
          <span class={`sort-header__mark${strong('desc')}`}>▼</span>
        </span>
      </button>
    </th>
  );
}
