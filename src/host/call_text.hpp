// Reading the texts of one call of the page: the argument and option texts
// the relay wrote with JSON.stringify.
#pragma once

#include <string>
#include <variant>

#include <nlohmann/json.hpp>

namespace kalvo::host {

// The JSON value of `text` (null for an empty text), or the refusal that
// says what is wrong with it. JSON.stringify writes a lone UTF-16 surrogate
// of a page text as an escape that is no Unicode character; that is named.
std::variant<nlohmann::json, std::string> parse_call_json(const std::string& text);

}  // namespace kalvo::host
