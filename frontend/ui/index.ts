// The UI kit as the rest of the front end imports it: components, the icon
// set, the toasts and the small rules behind them. The kit's own modules
// import one another directly.
import './theme.css';
import './kit.css';

export { BRAND } from './brand';
export { FileName, IsolatedNumbers, numberRuns, splitFileName } from './bidi_text';
export { cx } from './classes';
export { initials } from './initials';
export { Icon, Icons, type IconName, type IconProps } from './icons';
export { Badge, Button, Card, EmptyState, PageHeader, StatChip, TextInput, type ButtonVariant, type Tone } from './kit';
export { StoreIdentity } from './store_identity';
export { BrandMark } from './brand_mark';
export { LegalLinks } from './legal_links';
export { startMarkGuard } from './mark_guard';
export { Modal, MODAL_OPEN_CLASS, UNDER_MODAL, tabStops, topLayer } from './modal';
export { PulseDot } from './pulse_dot';
export { SelectMenu, type SelectOption } from './select_menu';
export { SortHeader } from './sort_header';
export { compareNumber, compareText, nextSort, type SortDir } from './column_sort';
export { AmountText, StatCard, StatHint } from './stat_card';
export { TimePicker } from './time_picker';
export { NotificationCenter, ToastProvider, useToast, type DesktopNotifier, type ToastApi, type ToastInput } from './toast';
