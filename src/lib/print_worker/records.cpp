/*
 * Reads the worker's JSON replies into records and writes a printer list back out as JSON. Each
 * record type has a table of FieldReader entries that pair a key with the function storing its
 * value. read_object looks document members up in that table, while read_positional matches array
 * items to it by index, so the order of the entries is part of the array format. Reading stops at
 * the first fault, whose text is passed up, and the partly filled record is dropped.
 */
#include "lib/print_worker/records.hpp"

#include <array>
#include <functional>
#include <string_view>

#include "lib/json/typed.hpp"
#include "lib/json/writer.hpp"

namespace kalvo {
namespace {

using json::Value;

// One named field of a record: how to read its value into the record.
template <class R>
struct FieldReader {
    // A view, so the name must outlive the table; the tables here use string literals.
    std::string_view key;
    // Consulted by read_object alone; read_positional goes by its `needed` count instead.
    bool required;
    std::function<Result<void>(const Value&, R&)> read;
};

// Builds a reader that converts the value and then stores it in `member`; if the conversion fails,
// the member is left untouched.
template <class T, class R>
std::function<Result<void>(const Value&, R&)> into(Result<T> (*convert)(const Value&), T R::*member) {
    // Both pointers are captured by value because the returned function outlives this call.
    return [convert, member](const Value& v, R& record) {
        auto r = convert(v);
        if (!r) return Result<void>::fail(std::move(r.error));
        record.*member = std::move(*r);
        return Result<void>::ok();
    };
}

// Like `into`, for converters that take a pointer so that null can mean an absent field. Readers
// run just for fields that are present, so the pointer is real here, and an absent field keeps its
// empty default.
template <class T, class R>
std::function<Result<void>(const Value&, R&)> into_optional(Result<std::optional<T>> (*convert)(const Value*),
                                                             std::optional<T> R::*member) {
    return [convert, member](const Value& v, R& record) {
        auto r = convert(&v);
        if (!r) return Result<void>::fail(std::move(r.error));
        record.*member = std::move(*r);
        return Result<void>::ok();
    };
}

// Absent and null both give an empty optional; a value that json::to_flag refuses is a fault, not
// a missing flag.
Result<std::optional<bool>> optional_flag(const Value* v) {
    if (!v || v->is_null()) return Result<std::optional<bool>>::ok(std::nullopt);
    auto r = json::to_flag(*v);
    if (!r) return Result<std::optional<bool>>::fail(r.error);
    return Result<std::optional<bool>>::ok(*r);
}

// Object form: members in document order, so the first fault met is the one
// reported; a missing required key is reported after all members were read.
template <class R, std::size_t N>
Result<R> read_object(const Value& v, const std::array<FieldReader<R>, N>& fields) {
    R record{};
    std::array<bool, N> seen{};
    for (const auto& [key, value] : v.members()) {
        for (std::size_t i = 0; i < N; ++i) {
            if (fields[i].key != key) continue;
            // Tested before the value is read, so a repeated key is refused whatever its second
            // value holds. A null also marks the key as seen.
            if (seen[i]) return Result<R>::fail(json::duplicate_field(key));
            seen[i] = true;
            if (auto read = fields[i].read(value, record); !read) return Result<R>::fail(std::move(read.error));
        }
    }
    // Goes in table order, so an empty object read as PrinterInfo reports `id`, the first required
    // key.
    for (std::size_t i = 0; i < N; ++i)
        if (fields[i].required && !seen[i]) return Result<R>::fail(json::missing_field(fields[i].key));
    return Result<R>::ok(std::move(record));
}

// Positional form: the fields in order; `needed` of them must be present.
template <class R, std::size_t N>
Result<R> read_positional(const Value& v, const std::array<FieldReader<R>, N>& fields, std::size_t needed,
                          std::string_view record_name) {
    R record{};
    const auto& items = v.array();
    for (std::size_t i = 0; i < N; ++i) {
        if (i >= items.size()) {
            // With `needed` 1 of 2 fields, [true] stops at index 1 and leaves the message empty,
            // while [] fails with length 0.
            if (i < needed)
                return Result<R>::fail(json::invalid_length(
                    i, "struct " + std::string(record_name) + " with " + std::to_string(N) + " elements"));
            break;
        }
        if (auto read = fields[i].read(items[i], record); !read) return Result<R>::fail(std::move(read.error));
    }
    // Checked after the fields were read, so a bad value among the first N is reported ahead of
    // surplus items. For a two-field record, [true,null,1] fails with length 3.
    if (items.size() > N) return Result<R>::fail(json::invalid_length(items.size(), "fewer elements in array"));
    return Result<R>::ok(std::move(record));
}

const std::array<FieldReader<PrinterInfo>, 7>& printer_fields() {
    // Built once, on the first call, and shared after that. Moving an entry changes which array
    // position feeds which member.
    static const std::array<FieldReader<PrinterInfo>, 7> fields{{
        {"id", true, into(&json::to_text, &PrinterInfo::id)},
        {"name", true, into(&json::to_text, &PrinterInfo::name)},
        {"status", true, into(&json::to_text, &PrinterInfo::status)},
        {"isDefault", true, into(&json::to_flag, &PrinterInfo::isDefault)},
        {"supportsColor", true, into(&json::to_flag, &PrinterInfo::supportsColor)},
        {"supportsDuplex", true, into(&json::to_flag, &PrinterInfo::supportsDuplex)},
        {"queueCount", true, into(&json::to_i32, &PrinterInfo::queueCount)},
    }};
    return fields;
}

const std::array<FieldReader<PrintReply>, 2>& reply_fields() {
    // The flag comes first, so the array [false,"x"] reads as a refusal with the message x.
    static const std::array<FieldReader<PrintReply>, 2> fields{{
        {"ok", true, into(&json::to_flag, &PrintReply::ok)},
        {"messageAr", false, into_optional(&json::to_optional_text, &PrintReply::messageAr)},
    }};
    return fields;
}

}  // namespace

Result<PrinterInfo> read_printer_info(const Value& v) {
    if (v.is_object()) return read_object(v, printer_fields());
    if (v.is_array()) return read_positional(v, printer_fields(), 7, "PrinterInfo");
    return Result<PrinterInfo>::fail(json::invalid_type(v, "struct PrinterInfo"));
}

Result<std::vector<PrinterInfo>> read_printer_list(const Value& v) {
    using R = Result<std::vector<PrinterInfo>>;
    if (!v.is_array()) return R::fail(json::invalid_type(v, "a sequence"));
    std::vector<PrinterInfo> printers;
    printers.reserve(v.array().size());
    for (const Value& item : v.array()) {
        auto p = read_printer_info(item);
        // One unreadable printer fails the whole list; it is not skipped.
        if (!p) return R::fail(std::move(p.error));
        printers.push_back(std::move(*p));
    }
    return R::ok(std::move(printers));
}

Result<PrintersListResponse> read_printers_list_response(const Value& v) {
    using R = Result<PrintersListResponse>;
    if (!v.is_object()) return R::fail(json::invalid_type(v, "struct PrintersListResponse"));
    // No key is required, so {} reads as a valid, empty response and list_printers decides what
    // that means.
    static const std::array<FieldReader<PrintersListResponse>, 3> fields{{
        {"printers", false,
         [](const Value& value, PrintersListResponse& r) {
             auto list = read_printer_list(value);
             if (!list) return Result<void>::fail(std::move(list.error));
             r.printers = std::move(*list);
             // Set once the list has been read, which lets an empty list be told from a missing
             // key. A null `printers` is not an array and fails before this.
             r.has_printers_key = true;
             return Result<void>::ok();
         }},
        {"ok", false, into_optional(&optional_flag, &PrintersListResponse::ok)},
        {"messageAr", false, into_optional(&json::to_optional_text, &PrintersListResponse::messageAr)},
    }};
    return read_object(v, fields);
}

Result<PrintReply> read_print_reply(const Value& v, const char* record) {
    if (v.is_object()) return read_object(v, reply_fields());
    if (v.is_array()) return read_positional(v, reply_fields(), 1, record);
    return Result<PrintReply>::fail(json::invalid_type(v, "struct " + std::string(record)));
}

// Builds the text by hand, which fixes the key order. Texts go through json::write_string because
// a printer's name may hold quotes or backslashes; flags and counts need no such treatment. No
// printers gives [].
std::string write_printer_list_json(const std::vector<PrinterInfo>& printers) {
    std::string out;
    out.reserve(128);
    out += '[';
    for (std::size_t i = 0; i < printers.size(); ++i) {
        const PrinterInfo& p = printers[i];
        if (i) out += ',';
        out += "{\"id\":";
        json::write_string(out, p.id);
        out += ",\"name\":";
        json::write_string(out, p.name);
        out += ",\"status\":";
        json::write_string(out, p.status);
        out += std::string(",\"isDefault\":") + (p.isDefault ? "true" : "false");
        out += std::string(",\"supportsColor\":") + (p.supportsColor ? "true" : "false");
        out += std::string(",\"supportsDuplex\":") + (p.supportsDuplex ? "true" : "false");
        out += ",\"queueCount\":" + std::to_string(p.queueCount);
        out += '}';
    }
    out += ']';
    return out;
}

}  // namespace kalvo
