// The one handler of the page's native commands: recognises the name,
// decodes the arguments by key, runs the body on the calling thread and
// answers the call.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "lib/command_call.hpp"
#include "lib/print_worker/state.hpp"

namespace kalvo {

// The arguments of a call to the command `name`, read once from the JSON text
// the caller wrote (an empty text is null), for CommandCall::args; byte lists
// the text names by placeholder index `parts`, and a document written as a
// list of numbers is decoded into a new part.
Result<json::Value> read_command_arguments(std::string_view name, std::string_view text,
                                           std::vector<std::vector<std::uint8_t>>& parts);

// True when `call` named one of the commands and has been answered;
// false (and unanswered) otherwise, for the command layer to refuse with
// "Command <name> not found".
bool dispatch_command(CommandCall call, AppHandle& app, PrintWorkerSlot& state);

// The one-shot entry: takes the call by value and forwards it unchanged.
bool dispatch_command_call_once(CommandCall call, AppHandle& app, PrintWorkerSlot& state);

// The command layer's own refusal of a name that is none of them.
std::string command_not_found_text(const std::string& name);

}  // namespace kalvo
