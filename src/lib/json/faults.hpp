// Locating a syntax fault the way the reader words it. The grammar itself is
// checked by the SAX parser; once it stops, these helpers look again at the
// bytes from the start of the offending token to say what went wrong and where.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kalvo::json::detail {

// Where the parser stood when it stopped.
enum class Expecting {
    value,              // a value: top level, array element, object member value
    first_element,      // right after "["
    element_after_comma,
    first_key,          // right after "{"
    key_after_comma,
    colon,
    array_comma_or_end,
    object_comma_or_end,
    end_of_input,
};

// "<fault> at line L column C" with the position of byte index `index`.
std::string located(std::string_view fault, std::string_view text, std::size_t index);

// The fault for a parser that stopped expecting `what` at the token starting
// at `start` (text.size() when only white space was left).
std::string describe_fault(std::string_view text, std::size_t start, Expecting what);

}  // namespace kalvo::json::detail
