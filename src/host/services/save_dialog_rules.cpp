/*
 * Builds the file-type patterns for a save dialog and completes a chosen name that has no
 * extension.
 */
#include "host/services/save_dialog_rules.hpp"

#include <filesystem>

namespace kalvo::services {

std::vector<std::string> save_dialog_patterns(const SaveDialogRequest& request) {
    std::vector<std::string> patterns;
    for (const auto& extension : request.extensions) patterns.push_back("*." + extension);
    return patterns;
}

std::string with_default_extension(const std::string& path, const SaveDialogRequest& request) {
    if (request.extensions.empty() || request.extensions.front().empty()) return path;
    const std::string name = std::filesystem::path(path).filename().string();
    const auto dot = name.rfind('.');
    // A dot counts only with text on both sides: with "txt" as first extension, "a.md" is kept,
    // ".env" becomes ".env.txt" and "a." becomes "a.txt".
    const bool has_extension = dot != std::string::npos && dot != 0 && dot + 1 < name.size();
    if (has_extension) return path;
    const bool ends_with_dot = !name.empty() && name.back() == '.';
    return path + (ends_with_dot ? "" : ".") + request.extensions.front();
}

}  // namespace kalvo::services
