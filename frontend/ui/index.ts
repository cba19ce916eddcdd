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
export { Modal, MODAL_OPEN_CLASS, UNDER_MODAL, tabStops } from './modal';
