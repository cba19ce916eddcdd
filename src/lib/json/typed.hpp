// Typed reading of JSON values, field by field, in the reader's own words.
//
// Look a key up with `find_field(object, "copies")`: it gives the value of
// the key (the last one when the key is repeated), whether the key was
// repeated, and nothing when the key is absent or `object` is not an object.
// Convert with `to_text`, `to_flag`, `to_i32`, `to_optional_i32`,
// `to_optional_text`, `to_bytes`, `to_text_list`; each gives the value or the
// reason, e.g. "invalid type: string \"a\", expected a boolean" or "invalid
// value: integer `2147483648`, expected i32". The optional forms take a
// pointer (null = key absent); JSON null also gives no value. Record readers
// build on `missing_field`, `duplicate_field`, `invalid_type` and
// `invalid_length` so that every record speaks the same way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json/value.hpp"

namespace kalvo::json {

struct Field {
    const Value* value = nullptr;  // null when the key is absent
    bool repeated = false;
};

Field find_field(const Value& object, std::string_view key);

// "null", "boolean `true`", "integer `5`", "floating point `3.0`",
// "string \"a\"", "sequence" or "map".
std::string describe(const Value& v);

std::string missing_field(std::string_view key);    // missing field `key`
std::string duplicate_field(std::string_view key);  // duplicate field `key`
std::string invalid_type(const Value& found, std::string_view expected);
std::string invalid_value(const Value& found, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view expected);

Result<std::string> to_text(const Value& v);
Result<bool> to_flag(const Value& v);
Result<std::int32_t> to_i32(const Value& v);
Result<std::optional<std::int32_t>> to_optional_i32(const Value* v);
Result<std::optional<std::string>> to_optional_text(const Value* v);
Result<std::vector<std::uint8_t>> to_bytes(const Value& v);
Result<std::vector<std::string>> to_text_list(const Value& v);

}  // namespace kalvo::json
