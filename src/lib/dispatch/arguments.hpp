// Decoding a call's arguments by key, with the command layer's refusal texts:
// "invalid args `key` for command `name`: " + the reason.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/command_call.hpp"
#include "lib/json/value.hpp"

namespace kalvo::dispatch {

// The arguments of one call, read on the first key asked for, so that a
// command without keys never looks at them.
struct CallArguments {
    CommandCall& call;  // its byte arguments are moved out when taken
    std::string_view command;
    // The key whose byte list may be cut out of the text and decoded on the
    // fast path (empty: none).
    std::string_view bulk_bytes_key = {};

    bool read = false;
    json::Value value = {};                          // the arguments as read
    std::optional<std::string> unreadable = {};       // the JSON reader's text
    std::optional<std::vector<std::uint8_t>> bulk = {};  // the fast path's bytes
};

Result<std::string> take_text(CallArguments& args, std::string_view key);
Result<std::optional<std::int32_t>> take_optional_i32(CallArguments& args, std::string_view key);
Result<std::optional<std::string>> take_optional_text(CallArguments& args, std::string_view key);
Result<std::vector<std::uint8_t>> take_bytes(CallArguments& args, std::string_view key);
Result<std::vector<std::string>> take_text_list(CallArguments& args, std::string_view key);

}  // namespace kalvo::dispatch
