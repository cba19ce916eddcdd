// The strict JSON reader.
//
// `parse(text)` reads exactly one JSON value (RFC 8259: no comments, no byte
// order mark, nothing but white space after the value) and gives either the
// value or a located fault in the reader's own words, "<fault> at line L
// column C", for example "trailing characters at line 1 column 13" or "EOF
// while parsing an object at line 1 column 10". Lines count from 1; the
// column is the byte offset within the line of the place where reading
// stopped. Nesting deeper than 127 containers is refused ("recursion limit
// exceeded"). Repeated object keys are kept (see value.hpp).
#pragma once

#include <string_view>

#include "lib/json/value.hpp"

namespace kalvo::json {

Result<Value> parse(std::string_view text);

// JSON's white space: space, tab, line feed, carriage return.
inline bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace kalvo::json
