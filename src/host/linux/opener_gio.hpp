// Opening addresses and files with their default programs, and showing a file
// in its folder, through GIO and the desktop's file manager.
#pragma once

#include <optional>
#include <string>

namespace kalvo::linux_host {

// `target` is an address ("https://...", "mailto:...") or an absolute path.
std::optional<std::string> open_with_default(const std::string& target);

// Asks the file manager to show `path` selected in its folder; opens the
// folder itself when no file manager answers.
std::optional<std::string> reveal_in_folder(const std::string& path);

}  // namespace kalvo::linux_host
