// The contract between the host's command layer and the native commands.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/result.hpp"

namespace kalvo {

// What the host answers a page call with: a JSON text on success, or a JSON
// value (here always a JSON string) as the refusal.
struct CommandAnswer {
    bool ok = false;
    std::string json;
};

// One call as the command layer delivers it. `args_json` is the JSON text of
// the arguments; it is empty when the call carries a raw byte payload instead.
struct CommandCall {
    std::string name;
    std::optional<std::string> args_json;
    std::function<void(CommandAnswer)> respond;  // answer exactly once
    // Argument values the bridge carried in binary (a page's Uint8Array), by
    // key: each counts as that key's byte list and wins over the same key in
    // `args_json`, so a document need not travel as a text of numbers.
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> binary_args;
};

struct SaveDialogRequest {
    std::string default_name;
    std::string filter_name;
    std::vector<std::string> extensions;
};

// What the local commands need of the running application. The host fills it
// with the platform's real services; tools and tests fill it with stand-ins.
struct AppHandle {
    // The host's resource folder, when the path service knows one.
    std::optional<std::filesystem::path> resource_dir;
    // Modal save dialog: the chosen path, or no value when cancelled.
    std::function<std::optional<std::string>(const SaveDialogRequest&)> save_dialog;
    // Opens a file or address with its default program.
    std::function<Result<void>(const std::string& target)> open_path;
};

}  // namespace kalvo
