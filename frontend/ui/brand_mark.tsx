import { BRAND } from './brand';
import { cx, type ExtraClass } from './classes';

const ICON_PX = { sm: 40, md: 48, lg: 96 } as const;

type BrandMarkProps = ExtraClass & { size?: 'sm' | 'md' | 'lg'; stacked?: boolean; showTagline?: boolean };

export function BrandMark({ size = 'md', stacked = false, showTagline = false, class: c1, className: c2 }: BrandMarkProps) {
  const px = ICON_PX[size];
  const line = stacked ? undefined : 'truncate';
  return (
    <div class={cx('ui-brand', `ui-brand--${size}`, stacked ? 'ui-brand--stacked' : 'ui-brand--row', c1, c2)}>
      <img class="ui-brand__icon" src={BRAND.iconSrc} alt="" width={px} height={px} style={{ width: px, height: px }} />
      <div class="ui-brand__text">
        <span class={cx('ui-brand__ar', line)}>{BRAND.nameAr}</span>
        <span class={cx('ui-brand__en', line)}>{BRAND.nameEn}</span>
        {showTagline && <span class={cx('ui-brand__tagline', line)}>{BRAND.taglineAr}</span>}
      </div>
    </div>
  );
}
