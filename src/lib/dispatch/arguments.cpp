#include "lib/dispatch/arguments.hpp"

#include <algorithm>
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

// A document of many megabytes would cost a JSON value per byte on the general
// path; cut its array out, decode it directly and read the rest as usual. Any
// doubt (escaped or repeated keys, anything but plain numbers, a fault
// anywhere) sends the whole text down the general path for its exact answer.
bool read_with_bulk_bytes(CallArguments& args, std::string_view text) {
    const auto members = top_level_members(text);
    if (!members) return false;
    const MemberSpan* bulk_member = nullptr;
    for (const auto& member : *members) {
        if (member.raw_key.find('\\') != std::string_view::npos) return false;
        if (member.raw_key != args.bulk_bytes_key) continue;
        if (bulk_member) return false;
        bulk_member = &member;
    }
    if (!bulk_member) return false;
    auto bytes = decode_plain_byte_list(text.substr(bulk_member->value_begin,
                                                    bulk_member->value_end - bulk_member->value_begin));
    if (!bytes) return false;
    auto rest = json::parse(cut_out(text, bulk_member->value_begin, bulk_member->value_end, "[]"));
    if (!rest) return false;
    args.value = std::move(*rest);
    args.bulk = std::move(bytes);
    return true;
}

void read_arguments(CallArguments& args) {
    if (args.read) return;
    args.read = true;
    if (!args.call.args_json) return;
    const std::string_view text = *args.call.args_json;
    if (!args.bulk_bytes_key.empty() && read_with_bulk_bytes(args, text)) return;
    auto parsed = json::parse(text);
    if (parsed) {
        args.value = std::move(*parsed);
    } else {
        args.unreadable = std::move(parsed.error);
    }
}

std::vector<std::uint8_t>* binary_value(const CallArguments& args, std::string_view key) {
    auto& binary = args.call.binary_args;
    const auto found = std::find_if(binary.rbegin(), binary.rend(), [&](const auto& m) { return m.first == key; });
    return found == binary.rend() ? nullptr : &found->second;
}

// The value of `key`, or the refusal when it cannot be looked at. A key that
// arrived in binary reads as an array (whose elements only take_bytes needs).
Result<const json::Value*> look_up(CallArguments& args, std::string_view key) {
    using R = Result<const json::Value*>;
    static const json::Value binary_stand_in{json::Array{}};
    if (binary_value(args, key)) return R::ok(&binary_stand_in);
    if (!args.call.args_json) {
        return R::fail(refusal(args, key,
                               "command " + std::string(args.command) + " expected a value for key " +
                                   std::string(key) + " but the IPC call used a bytes payload"));
    }
    read_arguments(args);
    if (args.unreadable) return R::fail(refusal(args, key, *args.unreadable));
    return R::ok(json::find_field(args.value, key).value);
}

template <class T>
Result<T> refused(const CallArguments& args, std::string_view key, const std::string& reason) {
    return Result<T>::fail(refusal(args, key, reason));
}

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

template <class T>
Result<T> optional(CallArguments& args, std::string_view key, Result<T> (*convert)(const json::Value*)) {
    auto found = look_up(args, key);
    if (!found) return Result<T>::fail(std::move(found.error));
    auto converted = convert(*found);
    if (!converted) return refused<T>(args, key, converted.error);
    return converted;
}

}  // namespace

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
    using R = Result<std::vector<std::uint8_t>>;
    // A document's bytes are handed on, not copied: each key is taken once.
    if (auto* binary = binary_value(args, key)) return R::ok(std::move(*binary));
    auto bytes = required<std::vector<std::uint8_t>>(args, key, json::to_bytes);
    if (bytes && args.bulk && key == args.bulk_bytes_key) return R::ok(std::move(*args.bulk));
    return bytes;
}

Result<std::vector<std::string>> take_text_list(CallArguments& args, std::string_view key) {
    return required<std::vector<std::string>>(args, key, json::to_text_list);
}

}  // namespace kalvo::dispatch
