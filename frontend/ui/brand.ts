export const BRAND = {
  nameAr: 'كالفو',
  nameEn: 'Kalvo',
  taglineAr: 'منصة ذكية للطباعة والخدمات المكتبية',
  iconSrc: '/brand/kalvo-icon.png?v=15',
} as const;
