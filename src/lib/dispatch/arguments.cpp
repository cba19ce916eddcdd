/*
 * Reads a call's JSON arguments and hands them out by key as typed values. Large byte lists travel
 * beside the JSON in numbered parts, and the JSON holds a placeholder object with the part's
 * index. read_arguments makes such a placeholder for the bulk key where it can. The take functions
 * look a key up, resolve any placeholder, convert the value and wrap a failure in the refusal
 * text. take_bytes moves a part out of the call, so the parts must stay in place until their key
 * is taken.
 */
#include "lib/dispatch/arguments.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "lib/dispatch/byte_list.hpp"
#include "lib/dispatch/member_spans.hpp"
#include "lib/json/reader.hpp"
#include "lib/json/typed.hpp"

namespace kalvo::dispatch {
namespace {

std::string refusal(const CallArguments& args, std::string_view key, std::string_view reason) {
    std::string text = "invalid args `";
    text.append(key).append("` for command `").append(args.command).append("`: ").append(reason);
    return text;
}

using Parts = std::vector<std::vector<std::uint8_t>>;

json::Value placeholder(std::size_t index) {
    // The index is stored as an unsigned 64-bit number because that is the one type
    // placeholder_index accepts.
    return json::Value::object({{std::string(kBytesPlaceholderKey), json::Value(static_cast<std::uint64_t>(index))}});
}

// The bulk key's array cut out, decoded and replaced by a new part's
// placeholder. Any doubt (escaped or repeated keys, anything but plain
// numbers, a fault anywhere) sends the whole text down the general path for
// its exact answer.
std::optional<json::Value> read_with_bulk_bytes(std::string_view text, std::string_view bulk_bytes_key, Parts& parts) {
    // This scan only finds where each member lies; the checks of content come from decoding the
    // cut-out list and parsing the remaining text.
    const auto members = top_level_members(text);
    if (!members) return std::nullopt;
    const MemberSpan* bulk_member = nullptr;
    for (const auto& member : *members) {
        // Keys are compared as written, and an escape could spell the bulk key in another way, so
        // a single escaped key rules the fast path out.
        if (member.raw_key.find('\\') != std::string_view::npos) return std::nullopt;
        if (member.raw_key != bulk_bytes_key) continue;
        if (bulk_member) return std::nullopt;
        bulk_member = &member;
    }
    if (!bulk_member) return std::nullopt;
    auto bytes = decode_plain_byte_list(text.substr(bulk_member->value_begin,
                                                    bulk_member->value_end - bulk_member->value_begin));
    if (!bytes) return std::nullopt;
    // An empty array keeps the remaining text well formed, so the parser still checks everything
    // around the list: {"fileName":"a","bytes":[1,2]} is parsed as {"fileName":"a","bytes":[]}.
    auto rest = json::parse(cut_out(text, bulk_member->value_begin, bulk_member->value_end, "[]"));
    if (!rest) return std::nullopt;
    // std::get relies on the value being an object, which holds because top_level_members accepted
    // the text only with "{" as its first non-blank character.
    for (auto& [key, value] : std::get<json::Object>(rest->data)) {
        if (key == bulk_bytes_key) value = placeholder(parts.size());
    }
    // The part is added after the last check that can give up, so the general path finds `parts`
    // as it was. The placeholder above took the size before this push, which is the index the new
    // part gets.
    parts.push_back(std::move(*bytes));
    return std::move(*rest);
}

bool holds_placeholder(const json::Value& value) {
    // This test comes before the object test, since a placeholder is itself an object and would
    // otherwise be searched as plain data.
    if (placeholder_index(value)) return true;
    if (value.is_array()) return std::ranges::any_of(value.array(), holds_placeholder);
    if (value.is_object()) {
        return std::ranges::any_of(value.members(), [](const json::Member& m) { return holds_placeholder(m.second); });
    }
    return false;
}

// `value` with each nested placeholder written out as the byte list it names
// (null when it names no part), as a command that reads it expects.
json::Value with_bytes(const json::Value& value, const Parts& parts) {
    if (auto index = placeholder_index(value)) {
        if (*index >= parts.size()) return nullptr;
        json::Array list;
        list.reserve(parts[*index].size());
        for (auto b : parts[*index]) list.emplace_back(static_cast<std::uint64_t>(b));
        return list;
    }
    if (value.is_array()) {
        json::Array out;
        for (const auto& v : value.array()) out.push_back(with_bytes(v, parts));
        return out;
    }
    if (value.is_object()) {
        json::Object out;
        for (const auto& [key, v] : value.members()) out.emplace_back(key, with_bytes(v, parts));
        return out;
    }
    return value;
}

// The part a top-level placeholder under `key` names, if any.
std::vector<std::uint8_t>* part_for(CallArguments& args, std::string_view key) {
    const auto& read = args.call.args;
    // Arguments that failed to read, or that are one placeholder as a whole, have no keys to
    // search. Returning null sends take_bytes on to look_up, which words the refusal.
    if (!read || placeholder_index(*read)) return nullptr;
    const json::Value* found = json::find_field(*read, key).value;
    const auto index = found ? placeholder_index(*found) : std::nullopt;
    return index && *index < args.call.parts.size() ? &args.call.parts[*index] : nullptr;
}

// The value of `key`, or the refusal when it cannot be looked at. A key whose
// bytes are a part reads as an array (whose elements only take_bytes needs).
Result<const json::Value*> look_up(CallArguments& args, std::string_view key) {
    using R = Result<const json::Value*>;
    // Static because look_up returns a pointer to it, which must stay valid after the function
    // ends.
    static const json::Value binary_stand_in{json::Array{}};
    const auto& read = args.call.args;
    if (!read) return R::fail(refusal(args, key, read.error));
    if (placeholder_index(*read)) {
        return R::fail(refusal(args, key,
                               "command " + std::string(args.command) + " expected a value for key " +
                                   std::string(key) + " but the IPC call used a bytes payload"));
    }
    const json::Value* found = json::find_field(*read, key).value;
    // A null pointer means that the key is absent; `required` refuses it, while `optional` lets
    // its converter decide. A key present with a JSON null arrives as a value instead.
    if (!found) return R::ok(nullptr);
    if (auto index = placeholder_index(*found)) return R::ok(*index < args.call.parts.size() ? &binary_stand_in : nullptr);
    // The expanded copy is kept in `args` so that the returned pointer lives as long as they do. A
    // deque does not move its elements when it grows at the end, so pointers from earlier look-ups
    // stay valid too.
    if (holds_placeholder(*found)) return R::ok(&args.expanded.emplace_back(with_bytes(*found, args.call.parts)));
    return R::ok(found);
}

template <class T>
Result<T> refused(const CallArguments& args, std::string_view key, const std::string& reason) {
    return Result<T>::fail(refusal(args, key, reason));
}

// Looks the key up, refuses an absent one and converts the rest. The converter gives only the bare
// reason; key and command are added here, so its message should not name them.
template <class T>
Result<T> required(CallArguments& args, std::string_view key, Result<T> (*convert)(const json::Value&)) {
    auto found = look_up(args, key);
    if (!found) return Result<T>::fail(std::move(found.error));
    if (*found == nullptr) {
        return refused<T>(args, key, "command " + std::string(args.command) + " missing required key " + std::string(key));
    }
    auto converted = convert(**found);
    if (!converted) return refused<T>(args, key, converted.error);
    return converted;
}

// Differs from `required` in that the converter gets the pointer itself, null for an absent key,
// and so decides what absence means. Failed look-ups and conversions are refused in the same way.
template <class T>
Result<T> optional(CallArguments& args, std::string_view key, Result<T> (*convert)(const json::Value*)) {
    auto found = look_up(args, key);
    if (!found) return Result<T>::fail(std::move(found.error));
    auto converted = convert(*found);
    if (!converted) return refused<T>(args, key, converted.error);
    return converted;
}

}  // namespace

Result<json::Value> read_arguments(std::string_view text, std::string_view bulk_bytes_key, Parts& parts) {
    if (text.empty()) return Result<json::Value>::ok(nullptr);
    if (!bulk_bytes_key.empty()) {
        // When the fast path gives no value, the same text is parsed again from its start, so a
        // fault is reported by the general parser.
        if (auto value = read_with_bulk_bytes(text, bulk_bytes_key, parts)) return Result<json::Value>::ok(std::move(*value));
    }
    return json::parse(text);
}

std::optional<std::size_t> placeholder_index(const json::Value& value) {
    // Exactly one member is required: an object with the placeholder key and anything beside it is
    // ordinary data.
    if (!value.is_object() || value.members().size() != 1) return std::nullopt;
    const auto& [key, index] = value.members().front();
    if (key != kBytesPlaceholderKey) return std::nullopt;
    // An index past the signed range is none, as a signed reading of it is negative.
    if (const auto* u = std::get_if<std::uint64_t>(&index.data);
        u && *u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return static_cast<std::size_t>(*u);
    }
    return std::nullopt;
}

Result<std::string> take_text(CallArguments& args, std::string_view key) {
    return required<std::string>(args, key, json::to_text);
}

Result<std::optional<std::int32_t>> take_optional_i32(CallArguments& args, std::string_view key) {
    return optional<std::optional<std::int32_t>>(args, key, json::to_optional_i32);
}

Result<std::optional<std::string>> take_optional_text(CallArguments& args, std::string_view key) {
    return optional<std::optional<std::string>>(args, key, json::to_optional_text);
}

Result<std::vector<std::uint8_t>> take_bytes(CallArguments& args, std::string_view key) {
    // A document's bytes are handed on, not copied: each part is taken once.
    if (auto* part = part_for(args, key)) return Result<std::vector<std::uint8_t>>::ok(std::move(*part));
    // Reached for a list still written as numbers, and for a placeholder whose index names no
    // part, which look_up reports as absent and `required` then refuses as a missing key.
    return required<std::vector<std::uint8_t>>(args, key, json::to_bytes);
}

Result<std::vector<std::string>> take_text_list(CallArguments& args, std::string_view key) {
    return required<std::vector<std::string>>(args, key, json::to_text_list);
}

}  // namespace kalvo::dispatch
