import { ar } from '../i18n/ar';

// Operator texts of the print agent. They are Arabic in both interface
// languages: the back end stores the failure text as the job's reason.
export const PRINT_TEXTS = {
  outsideHost: 'الطباعة متاحة في تطبيق سطح المكتب فقط',
  testOutsideHost: 'الطباعة التجريبية متاحة في تطبيق سطح المكتب فقط',
  noPrinterGiven: 'لم يتم تحديد الطابعة',
  listFailed: 'تعذر قراءة قائمة الطابعات',
  noPrinter: 'لا توجد طابعة متاحة على هذا الجهاز',
  notReady: 'الطابعة المحددة غير جاهزة أو غير متصلة. اختر طابعة أخرى من إعدادات Windows.',
  downloadFailed: 'تعذر تحميل ملف الطباعة',
  printFailed: 'فشلت الطباعة. تحقق من الطابعة وأعد المحاولة.',
  testFailed: 'فشلت طباعة الاختبار. تحقق من اتصال الطابعة وأعد المحاولة.',
  jobFailed: 'فشلت الطباعة',
  emptyDocument: 'وصل ملف الطباعة فارغاً، فلم يُطبع.',
  htmlDocument: 'وصلت صفحة ويب بدلاً من ملف الطباعة، فلم يُطبع.',
  badCopies: ar['notification.print_copies_invalid'],
  interrupted: 'توقف البرنامج أثناء طباعة هذا الطلب. تحقق من الطابعة قبل إعادة الطباعة، فقد تكون النسخة طُبعت.',
} as const;

export function downloadStatusText(status: number): string {
  return `تعذر تحميل الملف (${status})`;
}

// Status texts the channel hands to its owner, by status code.
export type ChannelStatusCode = 'connected' | 'disconnected' | 'printing' | 'printed';

export const CHANNEL_STATUS: Record<ChannelStatusCode, string> = {
  connected: 'متصل بخادم الطباعة',
  disconnected: 'انقطع الاتصال بخادم الطباعة',
  printing: 'جاري طباعة طلب\u2026',
  printed: 'اكتملت مهمة طباعة',
};
