/*
 * Takes typed values out of a parsed Value and words the reason when one does not fit. A caller
 * looks up a key with find_field and gives the value, or the possibly null pointer, to a
 * converter. Kind is checked before range, so a wrong kind is worded by invalid_type and an
 * integer out of range by invalid_value; both use describe to name what was found. The list
 * converters stop at the first bad element and return no partial list.
 */
#include "lib/json/typed.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "lib/json/writer.hpp"

namespace kalvo::json {
namespace {

// Text in quotation marks with the escapes a developer's debug print uses.
std::string quoted_text(std::string_view s) {
    std::string out = "\"";
    // Read as unsigned, so that bytes from 0x80 up do not look like control characters and UTF-8
    // text passes through unchanged.
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\0': out += "\\0"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char buf[8];
                    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<unsigned>(c), 16);
                    (void)ec;
                    out += "\\u{" + std::string(buf, end) + "}";
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

// Whether an integer value fits the closed range [lo, hi].
bool integer_in(const Value& v, std::int64_t lo, std::int64_t hi) {
    if (auto* i = std::get_if<std::int64_t>(&v.data)) return *i >= lo && *i <= hi;
    // std::get throws for any other kind, so callers must test is_integer first.
    auto u = std::get<std::uint64_t>(v.data);
    // The comparison stays unsigned because casting u would turn 18446744073709551615 into -1,
    // which lies within i32. A negative hi is ruled out before its own cast, and a lo of zero or
    // less holds for every unsigned value.
    return hi >= 0 && u <= static_cast<std::uint64_t>(hi) && (lo <= 0 || u >= static_cast<std::uint64_t>(lo));
}

std::int64_t as_int64(const Value& v) {
    if (auto* i = std::get_if<std::int64_t>(&v.data)) return *i;
    // Keeps the number only up to the int64 maximum, so callers check the range with integer_in
    // first.
    return static_cast<std::int64_t>(std::get<std::uint64_t>(v.data));
}

}  // namespace

// The result points into `object` and is valid only while that object lives and its members are
// not changed.
Field find_field(const Value& object, std::string_view key) {
    Field f;
    if (!object.is_object()) return f;
    for (const Member& m : object.members()) {
        if (m.first != key) continue;
        // The scan does not stop at the first match; otherwise a repeated key would go unseen and
        // the last value could not win.
        if (f.value) f.repeated = true;
        f.value = &m.second;
    }
    return f;
}

std::string describe(const Value& v) {
    struct Visit {
        std::string operator()(std::nullptr_t) const { return "null"; }
        std::string operator()(bool b) const { return std::string("boolean `") + (b ? "true" : "false") + "`"; }
        std::string operator()(std::int64_t i) const { return "integer `" + std::to_string(i) + "`"; }
        std::string operator()(std::uint64_t u) const { return "integer `" + std::to_string(u) + "`"; }
        std::string operator()(double d) const { return "floating point `" + float_text(d) + "`"; }
        std::string operator()(const std::string& s) const { return "string " + quoted_text(s); }
        // Containers are named by kind alone, so a large array does not fill the message; a string
        // is quoted in full.
        std::string operator()(const Array&) const { return "sequence"; }
        std::string operator()(const Object&) const { return "map"; }
    };
    return std::visit(Visit{}, v.data);
}

std::string missing_field(std::string_view key) { return "missing field `" + std::string(key) + "`"; }
std::string duplicate_field(std::string_view key) { return "duplicate field `" + std::string(key) + "`"; }

std::string invalid_type(const Value& found, std::string_view expected) {
    return "invalid type: " + describe(found) + ", expected " + std::string(expected);
}

std::string invalid_value(const Value& found, std::string_view expected) {
    return "invalid value: " + describe(found) + ", expected " + std::string(expected);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
    return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

Result<std::string> to_text(const Value& v) {
    if (!v.is_string()) return Result<std::string>::fail(invalid_type(v, "a string"));
    return Result<std::string>::ok(v.string());
}

Result<bool> to_flag(const Value& v) {
    if (!v.is_bool()) return Result<bool>::fail(invalid_type(v, "a boolean"));
    return Result<bool>::ok(std::get<bool>(v.data));
}

Result<std::int32_t> to_i32(const Value& v) {
    // `3.0` is held as a double and fails here as a wrong type, although its value is whole.
    // 2147483648 is an integer one above the maximum and fails the range test below.
    if (!v.is_integer()) return Result<std::int32_t>::fail(invalid_type(v, "i32"));
    if (!integer_in(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()))
        return Result<std::int32_t>::fail(invalid_value(v, "i32"));
    return Result<std::int32_t>::ok(static_cast<std::int32_t>(as_int64(v)));
}

Result<std::optional<std::int32_t>> to_optional_i32(const Value* v) {
    using R = Result<std::optional<std::int32_t>>;
    // An absent key and a JSON null both succeed without a value; a value of the wrong kind is
    // still a failure.
    if (!v || v->is_null()) return R::ok(std::nullopt);
    auto r = to_i32(*v);
    if (!r) return R::fail(std::move(r.error));
    return R::ok(*r);
}

Result<std::optional<std::string>> to_optional_text(const Value* v) {
    using R = Result<std::optional<std::string>>;
    if (!v || v->is_null()) return R::ok(std::nullopt);
    auto r = to_text(*v);
    if (!r) return R::fail(std::move(r.error));
    return R::ok(std::move(*r));
}

Result<std::vector<std::uint8_t>> to_bytes(const Value& v) {
    using R = Result<std::vector<std::uint8_t>>;
    if (!v.is_array()) return R::fail(invalid_type(v, "a sequence"));
    std::vector<std::uint8_t> bytes;
    bytes.reserve(v.array().size());
    for (const Value& e : v.array()) {
        if (!e.is_integer()) return R::fail(invalid_type(e, "u8"));
        // `[0, 256]` fails at its second element, and -1, held signed, fails the lower bound. An
        // empty array gives an empty vector.
        if (!integer_in(e, 0, 255)) return R::fail(invalid_value(e, "u8"));
        bytes.push_back(static_cast<std::uint8_t>(as_int64(e)));
    }
    return R::ok(std::move(bytes));
}

Result<std::vector<std::string>> to_text_list(const Value& v) {
    using R = Result<std::vector<std::string>>;
    if (!v.is_array()) return R::fail(invalid_type(v, "a sequence"));
    std::vector<std::string> texts;
    texts.reserve(v.array().size());
    for (const Value& e : v.array()) {
        // A null element is refused as well, unlike a null given to to_optional_text.
        if (!e.is_string()) return R::fail(invalid_type(e, "a string"));
        texts.push_back(e.string());
    }
    return R::ok(std::move(texts));
}

}  // namespace kalvo::json
