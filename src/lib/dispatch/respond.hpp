// The result encoders: each answers a call exactly once, a success as its JSON
// value and a body's failure text as a JSON string refusal.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lib/command_call.hpp"
#include "lib/json/value.hpp"
#include "lib/print_worker/records.hpp"

namespace kalvo::dispatch {

// `text` as a JSON string; broken UTF-8 becomes U+FFFD so the answer stays JSON.
std::string json_string(const std::string& text);

void refuse(const CommandCall& call, const std::string& text);
void respond_text(const CommandCall& call, const Result<std::string>& result);
void respond_optional_text(const CommandCall& call, const Result<std::optional<std::string>>& result);
void respond_unit(const CommandCall& call, const Result<void>& result);
void respond_printer_list(const CommandCall& call, const Result<std::vector<PrinterInfo>>& result);

// The list as the page receives it: always a bare JSON array.
std::string printer_list_to_json(const std::vector<PrinterInfo>& printers);

}  // namespace kalvo::dispatch
