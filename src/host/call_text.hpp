// Reading the texts of one call of the page: the argument and option texts
// the relay wrote with JSON.stringify.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "lib/result.hpp"

namespace kalvo::host {

// The JSON value of `text` (null for an empty text), or the refusal that
// says what is wrong with it. JSON.stringify writes a lone UTF-16 surrogate
// of a page text as an escape that is no Unicode character; that is named.
Result<nlohmann::json> parse_call_json(const std::string& text);

// The command name of a call from its JSON form (what JSON.stringify gives for
// the page's text). The engine's own conversion of a text to UTF-8 stops at a
// lone surrogate, which would cut "os_label\ud800xyz" down to a real name;
// here every lone surrogate becomes U+FFFD, so such a name matches no command.
// A form that is not one JSON text gives an empty name.
std::string call_name_from_json(const std::string& json_text);

}  // namespace kalvo::host
