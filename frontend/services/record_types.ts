// Records as the back end sends them. Absent, null and (for texts) empty count alike.

export interface OpeningHoursDay {
  day_of_week: number;
  open_time: string;
  close_time: string;
  is_closed: boolean;
}

export interface Store {
  id: string | number;
  name: string;
  slug?: string | null;
  phone?: string | null;
  governorate?: string | null;
  wilayat?: string | null;
  area?: string | null;
  address?: string | null;
  latitude?: number | null;
  longitude?: number | null;
  order_number_prefix?: string | null;
  is_active?: boolean | null;
  opening_hours?: OpeningHoursDay[] | null;
  device_confirm_phone?: string | null;
  has_device_password?: boolean;
  auto_print_paid_orders?: boolean | null;
  pay_at_pickup_print_policy?: string | null;
  file_retention_policy?: string | null;
  paid_orders_priority?: string | null;
  logo_url?: string | null;
  customer_shop_path?: string | null;
  customer_shop_url?: string | null;
}

export interface Device {
  name?: string | null;
  status?: string | null;
  last_connected_at?: string | null;
  app_version?: string | null;
  os_version?: string | null;
}

export interface ShopMe {
  store: Store;
  device: Device;
}

export interface OrderItem {
  filename?: string | null;
  file_url?: string | null;
  mime_type?: string | null;
  page_count?: number | null;
  copies?: number | null;
  color_mode?: string | null;
  paper_size?: string | null;
  sides?: string | null;
  orientation?: string | null;
  page_range?: string | null;
  finishing?: string | string[] | null;
}

export interface Order {
  id: string;
  order_number?: string | null;
  display_number?: string | null;
  status: string;
  payment_status: string;
  payment_method?: string | null;
  customer_name?: string | null;
  customer_phone?: string | null;
  created_at: string;
  notes?: string | null;
  total_display?: string | null;
  total_baisa?: number | null;
  total?: number | null;
  items?: OrderItem[] | null;
}

export interface Stats {
  today_orders?: number | null;
  today_revenue_display?: string | null;
  orders_delta_percent?: number | null;
  printing_count?: number | null;
  ready_count?: number | null;
  week_orders?: number | null;
  week_revenue_display?: string | null;
  yesterday_revenue_display?: string | null;
}

export interface Payment {
  id: string | number;
  order_number?: string | null;
  customer_name?: string | null;
  amount_display: string;
  status: string;
  method: string;
  in_store_method?: string | null;
  paid_at?: string | null;
  created_at: string;
}

export interface VerificationItem {
  payment_id: string | number;
  order_number: string;
  customer_name?: string | null;
  customer_phone?: string | null;
  method: string;
  receipt_uploaded_at?: string | null;
  amount_display: string;
  payment_status: string;
}

export interface VerificationAttempt {
  id: string | number;
  attempt_number: number;
  status: string;
  file_url?: string | null;
}

export interface VerificationDetail {
  payment_id: string | number;
  amount_display: string;
  payment_status: string;
  method: string;
  order: { number: string; customer_name?: string | null; customer_phone?: string | null };
  transfer: {
    beneficiary_name?: string | null;
    bank_name?: string | null;
    account_number?: string | null;
    wallet_phone?: string | null;
  };
  active_receipt?: {
    file_url?: string | null;
    filename?: string | null;
    mime_type?: string | null;
    duplicates?: Array<{ order_number: string }>;
  } | null;
  history: VerificationAttempt[];
}

export interface Customer {
  name: string;
  phone: string;
  order_count: number;
  total_display?: string | null;
  total_baisa?: number | null;
  last_order_at?: string | null;
}

export interface PricingRule {
  id: string | number;
  paper_size: string;
  color_mode: string;
  price_per_page: number;
  price_display: string;
  is_active: boolean;
}

export interface FinishingPrice {
  id: string | number;
  name_ar: string;
  price_baisa: number;
  price_display: string;
  is_active: boolean;
}

export interface Pricing {
  rules: PricingRule[];
  finishing: FinishingPrice[];
}

export interface PrintJob {
  print_job_id: string;
  idempotency_key?: string | null;
  order_id: string;
  document_url: string;
  printer_os_name?: string | null;
  settings?: { copies?: number | null; sides?: string | null } | null;
}

export interface PairStartRequest {
  store_slug: string;
  device_password: string;
  device_name: string;
}

export interface PairStartResult {
  challenge_id: string;
  phone_hint: string;
  dev_code?: string | null;
}

export interface PairConfirmRequest {
  challenge_id: string;
  code: string;
}

export interface PairConfirmResult {
  device_token: string;
}

export type RejectionReason =
  | 'wrong_amount' | 'wrong_recipient' | 'payment_not_found' | 'invalid_receipt' | 'duplicate_receipt'
  | 'unreadable_receipt' | 'incorrect_transaction' | 'wrong_order' | 'other';

export const REJECTION_REASONS: RejectionReason[] = [
  'wrong_amount', 'wrong_recipient', 'payment_not_found', 'invalid_receipt', 'duplicate_receipt',
  'unreadable_receipt', 'incorrect_transaction', 'wrong_order', 'other',
];

/** The profile body of a store update; blanks already turned into nulls by the caller. */
export interface StoreProfileUpdate {
  name: string;
  phone: string | null;
  governorate: string | null;
  wilayat: string | null;
  area: string | null;
  address: string | null;
  order_number_prefix: string;
  /** left out when the store holds a coordinate that could not be read and the operator set none */
  latitude?: number | null;
  longitude?: number | null;
  is_active: boolean;
}

export type StoreUpdate =
  | StoreProfileUpdate
  | { opening_hours: OpeningHoursDay[] }
  | { auto_print_paid_orders: boolean }
  | { pay_at_pickup_print_policy: string }
  | { file_retention_policy: string }
  | { paid_orders_priority: string };
