// The contract between the host's command layer and the native commands.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/json/value.hpp"
#include "lib/result.hpp"

namespace kalvo {

// What the host answers a page call with: a JSON text on success, or a JSON
// value (here always a JSON string) as the refusal.
struct CommandAnswer {
    bool ok = false;
    std::string json;
};

// How the arguments of a call name one of its byte arrays (a page's
// Uint8Array): the place holds {"$kalvoBytes": N}, N indexing `parts`.
inline constexpr std::string_view kBytesPlaceholderKey = "$kalvoBytes";

// One call as the command layer delivers it.
struct CommandCall {
    std::string name;
    // The arguments as read_command_arguments (dispatch.hpp) read them from
    // the caller's text, or the reader's fault, which the first key a command
    // asks for is refused with (a command without keys never looks). The
    // arguments being one placeholder is a raw byte payload.
    Result<json::Value> args = Result<json::Value>::ok(nullptr);
    // The call's byte arrays, so that a document need not travel as a text of
    // numbers; a command takes each one once.
    std::vector<std::vector<std::uint8_t>> parts;
    std::function<void(CommandAnswer)> respond;  // answer exactly once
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
