import { describe, expect, it } from 'vitest';
import { ar } from './ar';
import { en } from './en';
import { relativeTime, t, translator, type Language } from './language';

// Every key a screen uses, by family (the whole list, so a dropped or stray key fails here).
const FAMILIES: Record<string, string> = {
  nav: 'home orders queue printers payments customers pricing reports settings',
  status: 'online offline offline_banner',
  settings: 'title store_info printing_ops device_security working_hours visible save_all saving reset unsaved_changes changes_discarded all_saved name_required update checking update_available update_available_message update_question update_now later updating update_desktop_only update_latest update_confirm update_postponed update_installed update_failed',
  field: 'name phone governorate wilayat area address prefix day closed from to',
  store: 'visible_to_customers save_failed',
  ops: 'auto_print_paid auto_print_paid_desc auto_print_enabled auto_print_disabled pay_at_pickup file_retention paid_priority pickup_policy_saved retention_saved priority_saved payment_note',
  security: 'otp_phone device_password confirm_password password_min_length password_mismatch',
  language: 'title arabic english saved',
  common: 'device store on off all view_all currency_omr',
  dashboard: 'title welcome overview today_orders today_revenue printing ready printing_hint ready_hint compared_yesterday percent_yesterday live_orders no_active_orders loading order_number customer_name phone service status order_time service_document service_color action_success action_failed load_failed',
  orders: 'title customer needs_review review_pending payment_pending loading load_failed no_active_orders no_active_orders_detail order payment amount description',
  queue: 'title description count_label printing_now printing_sub next_up next_sub ready_title ready_sub loading load_failed empty_stage printing_progress page_unit customer_fallback',
  printers: 'title description count_label refresh discovering conn_failed read_failed empty empty_detail is_default color bw duplex queue_label test sending test_ok test_failed test_offline test_unavailable offline_hint',
  payments: 'title history loading load_failed empty th_order th_customer th_amount th_method th_status th_date',
  payment_review: 'description to_review refresh tab_verify queue_empty open_receipt dialog_title close no_receipt download nothing_to_show receipt_alt expected_amount expected_recipient customer duplicate history view confirm reject request_new already_verified reject_reason note_placeholder confirm_reject confirm_question verify_failed reject_failed request_failed reason_wrong_amount reason_wrong_recipient reason_payment_not_found reason_invalid_receipt reason_duplicate_receipt reason_unreadable_receipt reason_incorrect_transaction reason_wrong_order reason_other',
  customers: 'title description search_placeholder count_label loading load_failed empty th_name th_phone th_orders th_total th_last',
  pricing: 'title description loading load_failed refresh synced unsaved per_page_title per_page_sub finishing_title finishing_sub no_rules no_finishing modified current per_page_suffix price_baisa_aria save valid_price rule_saved finish_saved save_failed update_failed visible hidden visible_toast hidden_toast show_title hide_title',
  reports: 'title description loading load_failed today_orders today_revenue week_orders printing_now vs_yesterday yesterday ready_hint refresh export_excel export_pdf exporting active_orders no_active no_payments th_order th_customer th_phone th_status th_payment th_amount th_time th_method th_date file_name sheet_summary sheet_orders sheet_payments col_item col_value report_title excel_saved excel_failed pdf_failed pdf_opened pdf_opened_detail pdf_saved summary_today_orders summary_today_revenue summary_week_orders summary_week_revenue summary_printing summary_ready',
  pickup: 'title search_placeholder description search_btn loading error_title empty_title empty_detail search_failed collected_ok collect_failed paid_collected_ok pay_collect_failed pay_collect_btn collect_btn',
  login: 'store_slug store_slug_placeholder device_password device_password_placeholder device_name device_name_placeholder device_name_default send_otp sending otp_code otp_placeholder confirm_login logging_in back enter_credentials enter_otp store_number error_store_slug error_password_length error_otp_request error_otp_missing error_otp_length error_login dev_mode',
  legal: 'terms privacy download app_blurb app_blurb_short',
  library: 'title description settings_btn refresh_btn logout_btn store_section active inactive show_qr online offline phone device_confirm_phone location address shop_url open_browser device_password pw_set pw_unset hours today_suffix closed ops_section auto_print enabled stopped at_pickup retention paid_priority last_conn linked_device app_version os order_prefix conn conn_active conn_cut device device_on device_off version store_fallback',
  notification: 'title nothing_new unread count clear_all empty empty_detail remove label_with_unread new_order_title ws_new_order ws_new_order_detail print_failed print_failed_order print_copies_invalid',
  component: 'qr_code close result_tab source_tab file_preview no_file preview_failed preview_hint qr_failed customer_link open_browser scan_hint pick_location change_location map_hint search_place open_in_maps library_location my_location locating reading_address no_location cancel confirm_location geo_unsupported geo_denied select_time hour minute sort_asc sort_desc',
  order_detail: 'title select_order from_table customer_name phone order_status payment_status payment_method order_time notes no_files file order_details file_name preview page_count pages copies color paper_size duplex orientation page_range finishing yes no total_price no_printer preview_then handover pay_and_handover ready retry print confirm_retry confirm_print previous next close cancel today portrait landscape auto',
  time: 'just_now minute_ago minutes_ago hour_ago hours_ago day_ago days_ago',
  updater: 'desktop_only none_now error_network error_later downloading megabytes',
};

const expectedKeys = Object.entries(FAMILIES).flatMap(([family, names]) => names.split(' ').map((n) => `${family}.${n}`));

describe('dictionary tables', () => {
  it('hold exactly the listed keys, the same in both languages, none blank', () => {
    expect(Object.keys(FAMILIES)).toHaveLength(27);
    expect(expectedKeys).toHaveLength(479);
    expect(Object.keys(ar).sort()).toEqual([...expectedKeys].sort());
    expect(Object.keys(en).sort()).toEqual([...expectedKeys].sort());
    for (const key of expectedKeys) {
      expect(ar[key as keyof typeof ar].trim(), key).not.toBe('');
      expect(en[key as keyof typeof en].trim(), key).not.toBe('');
    }
  });

  it('keep the placeholders of a key alike in both languages', () => {
    const names = (text: string) => (text.match(/\{[a-z_]+\}/g) ?? []).sort().join();
    for (const key of expectedKeys) {
      expect(names(en[key as keyof typeof en]), key).toBe(names(ar[key as keyof typeof ar]));
    }
  });
});

describe('t', () => {
  it.each<[string, Record<string, string | number> | undefined, Language, string]>([
    ['pricing.unsaved', { count: 3 }, 'ar', '3 تعديل غير محفوظ'],
    ['pricing.unsaved', { count: 3 }, 'en', '3 unsaved changes'],
    ['status.offline_banner', undefined, 'ar', 'وضع عدم الاتصال. ستتم مزامنة قائمة الطباعة تلقائياً عند عودة الإنترنت.'],
    ['notification.label_with_unread', { count: 2, extra: 'x' }, 'en', 'Notifications — 2 unread'],
    ['printers.test_ok', undefined, 'en', 'Test page sent to {name}'],
    ['no_such.key', { count: 1 }, 'en', 'no_such.key'],
    ['toString', undefined, 'ar', 'toString'],
  ])('%s %j in %s', (key, values, language, expected) => {
    expect(t(key, values, language)).toBe(expected);
  });
});

describe('relativeTime', () => {
  const now = Date.parse('2026-03-01T12:00:00Z');
  const ago = (seconds: number) => now - seconds * 1000;
  it.each<[number | string | null, string, string]>([
    [ago(29), 'الآن', 'Just now'],
    [ago(-600), 'الآن', 'Just now'],
    [ago(60), 'منذ دقيقة', '1 minute ago'],
    [ago(90), 'منذ دقيقتين', '2 minutes ago'],
    [ago(10 * 60), 'منذ 10 دقائق', '10 minutes ago'],
    [ago(11 * 60), 'منذ 11 دقيقة', '11 minutes ago'],
    [ago(59 * 60 + 40), 'منذ ساعة', '1 hour ago'],
    [ago(2 * 3600), 'منذ ساعتين', '2 hours ago'],
    [ago(3 * 3600), 'منذ 3 ساعات', '3 hours ago'],
    [ago(23 * 3600), 'منذ 23 ساعة', '23 hours ago'],
    [ago(86400), 'منذ يوم', '1 day ago'],
    [ago(2 * 86400), 'منذ يومين', '2 days ago'],
    [ago(14 * 86400), 'منذ 14 يوماً', '14 days ago'],
    [new Date(ago(5 * 60)).toISOString(), 'منذ 5 دقائق', '5 minutes ago'],
    ['not a time', '—', '—'],
    [null, '—', '—'],
    ['', '—', '—'],
  ])('%s', (time, arabic, english) => {
    expect(relativeTime(time, translator('ar'), 'ar', now)).toBe(arabic);
    expect(relativeTime(time, translator('en'), 'en', now)).toBe(english);
  });
});
