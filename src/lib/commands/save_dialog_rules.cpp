#include "lib/commands/save_dialog_rules.hpp"

namespace kalvo {

std::string save_filter_pattern(const std::vector<std::string>& extensions) {
    std::string pattern;
    for (const auto& extension : extensions) {
        if (!pattern.empty()) pattern += ';';
        pattern += "*.";
        pattern += extension;
    }
    return pattern;
}

std::string with_default_extension(std::string chosen, const std::vector<std::string>& extensions) {
    if (extensions.empty() || chosen.empty()) return chosen;
    const auto name_start = chosen.find_last_of("/\\");
    const auto name = name_start == std::string::npos ? chosen : chosen.substr(name_start + 1);
    if (name.empty() || name.find('.') != std::string::npos) return chosen;
    chosen += '.';
    chosen += extensions.front();
    return chosen;
}

}  // namespace kalvo
