/*
 * Builds the file-type patterns of a save dialog and completes the path chosen in it. The joined
 * form is made from the list form, so both spell each pattern alike.
 */
#include "lib/commands/save_dialog_rules.hpp"

#include <filesystem>

#include "lib/platform/folders.hpp"

namespace kalvo {

std::vector<std::string> save_filter_patterns(const std::vector<std::string>& extensions) {
    std::vector<std::string> patterns;
    for (const auto& extension : extensions) patterns.push_back("*." + extension);
    return patterns;
}

std::string save_filter_pattern(const std::vector<std::string>& extensions) {
    std::string pattern;
    for (const auto& one : save_filter_patterns(extensions)) {
        if (!pattern.empty()) pattern += ';';
        pattern += one;
    }
    return pattern;
}

std::string with_default_extension(std::string chosen, const std::vector<std::string>& extensions) {
    if (chosen.empty() || extensions.empty() || extensions.front().empty()) return chosen;
    const std::string name = platform::path_text(platform::path_from_text(chosen).filename());
    const auto dot = name.rfind('.');
    // A dot counts only with text on both sides of it: with "csv" first in the list, ".env"
    // becomes ".env.csv" and "report." becomes "report.csv".
    const bool has_extension = dot != std::string::npos && dot != 0 && dot + 1 < name.size();
    if (has_extension) return chosen;
    if (name.empty() || name.back() != '.') chosen += '.';
    chosen += extensions.front();
    return chosen;
}

}  // namespace kalvo
