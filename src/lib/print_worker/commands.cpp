/*
 * Carries out the printing commands by sending a JSON request to the worker program and mapping
 * its reply to a result. Each command first gets the worker's path through take_worker_path, which
 * fills the shared slot on first use, and then runs one exchange. The two print commands differ in
 * their request, record name and fallback text, and share run_print for the rest. Listing has its
 * own path because its reply comes in two shapes.
 */
#include "lib/print_worker/commands.hpp"

namespace kalvo {
namespace {

constexpr const char* kBrokenLock = "قفل الحالة فشل";
constexpr const char* kListUnreadable = "تعذر تحليل قائمة الطابعات: ";
constexpr const char* kListFailed = "تعذر قراءة قائمة الطابعات";
constexpr const char* kReplyUnreadable = "تعذر تحليل رد الطباعة: ";

// One print command: request, exchange, reply record.
Result<void> run_print(const AppHandle& app, PrintWorkerSlot& slot, const json::Value& request, const char* record,
                       const char* default_failure, const ExchangeLimits& limits) {
    using R = Result<void>;
    // The path comes back as a copy and the slot's lock is already released, so a slow exchange
    // does not hold up other commands at the lock.
    auto path = take_worker_path(app, slot);
    if (!path) return R::fail(std::move(path.error));
    auto reply = call_print_worker(*path, request, limits);
    if (!reply) return R::fail(std::move(reply.error));
    auto read = read_print_reply(*reply, record);
    if (!read) return R::fail(kReplyUnreadable + read.error);
    if (read->ok) return R::ok();
    // The fallback text is used when the worker gave no message; a message that is present but
    // empty is passed on as it is.
    return R::fail(read->messageAr ? *read->messageAr : default_failure);
}

}  // namespace

Result<std::string> take_worker_path(const AppHandle& app, PrintWorkerSlot& slot) {
    using R = Result<std::string>;
    // Held through the search, so commands that arrive together on first use wait here and then
    // find the stored path instead of searching again.
    std::unique_lock lock(slot.mutex);
    // Tested before the state and not reset in this function, so one search that threw makes later
    // calls fail too.
    if (slot.poisoned) return R::fail(kBrokenLock);
    if (!slot.state) {
        try {
            auto found = locate_print_worker(app);
            // An ordinary failure leaves the state empty and unpoisoned, so the next command
            // searches again.
            if (!found) return R::fail(std::move(found.error));
            slot.state = PrintWorkerState{std::move(*found)};
        } catch (...) {
            // The search ended abnormally while holding the lock: the state
            // cannot be trusted any more, now or later.
            slot.poisoned = true;
            return R::fail(kBrokenLock);
        }
    }
    return R::ok(slot.state->worker_path);
}

Result<std::vector<PrinterInfo>> list_printers(const AppHandle& app, PrintWorkerSlot& slot,
                                                     const ExchangeLimits& limits) {
    using R = Result<std::vector<PrinterInfo>>;
    auto path = take_worker_path(app, slot);
    if (!path) return R::fail(std::move(path.error));
    auto reply = call_print_worker(*path, json::Value::object({{"cmd", "printers.list"}}), limits);
    if (!reply) return R::fail(std::move(reply.error));

    if (reply->is_array()) {
        auto list = read_printer_list(*reply);
        if (!list) return R::fail(kListUnreadable + list.error);
        return list;
    }
    auto response = read_printers_list_response(*reply);
    if (!response) return R::fail(kListUnreadable + response.error);
    // The flag is optional: this matches an explicit false, while a missing or null flag goes on
    // to the checks below.
    if (response->ok == false) return R::fail(response->messageAr ? *response->messageAr : kListFailed);
    // A message without a refusal counts as a failure just when the reply names no printers:
    // {"messageAr":"x"} fails with x, but {"printers":[],"messageAr":"x"} and {} both give an
    // empty list.
    if (!response->printers.empty() || response->has_printers_key || !response->messageAr)
        return R::ok(std::move(response->printers));
    return R::fail(std::move(*response->messageAr));
}

Result<void> print_test(const AppHandle& app, PrintWorkerSlot& slot, const std::string& printerId,
                        const ExchangeLimits& limits) {
    json::Value request = json::Value::object({{"cmd", "print.test"}, {"printerId", printerId}});
    return run_print(app, slot, request, "PrintTestResponse", "فشلت طباعة الاختبار", limits);
}

Result<void> print_document(const AppHandle& app, PrintWorkerSlot& slot, const std::string& filePath,
                            const std::string& printerId, std::optional<std::int32_t> copies,
                            std::optional<std::string> sides, const ExchangeLimits& limits) {
    // Absent copies are sent as 1 and absent sides as "single", so the worker receives the same
    // five keys on each call.
    json::Value request = json::Value::object({
        {"cmd", "print.document"},
        {"copies", copies.value_or(1)},
        {"filePath", filePath},
        {"printerId", printerId},
        {"sides", sides ? std::move(*sides) : std::string("single")},
    });
    return run_print(app, slot, request, "PrintDocumentResponse", "فشلت الطباعة", limits);
}

}  // namespace kalvo
