// The compact JSON writer: no white space between tokens; in strings only the
// quotation mark, the backslash and the control characters below 0x20 are
// escaped, everything else (Arabic text, file paths) goes out as its UTF-8
// bytes. Object members are written in the order they are held.
//
// Usage: `std::string line = json::write(value) + "\n";`, or
// `json::write_string(out, text)` to append one quoted string to a buffer.
#pragma once

#include <string>
#include <string_view>

#include "lib/json/value.hpp"

namespace kalvo::json {

std::string write(const Value& v);
void write_to(std::string& out, const Value& v);
void write_string(std::string& out, std::string_view s);

// A double as plain decimal digits with at least one fractional digit
// ("3.0", "0.5", "-12.25"); the shortest text that reads back the same.
std::string float_text(double d);

}  // namespace kalvo::json
