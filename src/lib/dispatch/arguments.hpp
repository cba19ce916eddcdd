// Decoding a call's arguments by key, with the command layer's refusal texts:
// "invalid args `key` for command `name`: " + the reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/command_call.hpp"
#include "lib/json/value.hpp"

namespace kalvo::dispatch {

// The arguments of one call, as the call carries them read.
struct CallArguments {
    CommandCall& call;  // its byte arrays are moved out when taken
    std::string_view command;
    std::deque<json::Value> expanded = {};  // values whose nested byte arrays were written out as numbers
};

// Reads an argument text (empty: null). A byte list under `bulk_bytes_key`
// (empty: none) is cut out of the text and decoded straight into a new part,
// its place holding the part's placeholder: a document of many megabytes would
// otherwise cost a JSON value per byte.
Result<json::Value> read_arguments(std::string_view text, std::string_view bulk_bytes_key,
                                   std::vector<std::vector<std::uint8_t>>& parts);

// The index of a placeholder {"$kalvoBytes": N}, or no value for anything else.
std::optional<std::size_t> placeholder_index(const json::Value& value);

Result<std::string> take_text(CallArguments& args, std::string_view key);
Result<std::optional<std::int32_t>> take_optional_i32(CallArguments& args, std::string_view key);
Result<std::optional<std::string>> take_optional_text(CallArguments& args, std::string_view key);
Result<std::vector<std::uint8_t>> take_bytes(CallArguments& args, std::string_view key);
Result<std::vector<std::string>> take_text_list(CallArguments& args, std::string_view key);

}  // namespace kalvo::dispatch
