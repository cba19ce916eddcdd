// Reading the headers of a request or a response: names compare without
// regard to ASCII case, as HTTP has it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/services/http_types.hpp"

namespace kalvo::services {

// True when `a` and `b` differ at most in the case of ASCII letters.
bool same_ignoring_case(std::string_view a, std::string_view b);

// The value of the first header named `name`, or no value.
std::optional<std::string> header_value(const HeaderList& headers, std::string_view name);

// The Content-Length the headers announce: digits only, a number too large
// to hold read as the largest one; no value when absent or malformed.
std::optional<std::uint64_t> content_length(const HeaderList& headers);

}  // namespace kalvo::services
