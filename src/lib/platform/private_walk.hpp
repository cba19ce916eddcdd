// Which folders a private write goes through: from the application folder
// down to the folder written to, each of which must be the program's own.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "lib/platform/folders.hpp"

namespace kalvo::platform {

// The folder the walk starts from (taken as it is: the user's own, or the
// temporary folder standing in for the application folder) and the names of
// the folders below it, in order, that are checked.
inline std::pair<std::filesystem::path, std::vector<std::string>> private_walk(const std::filesystem::path& folder) {
    const auto target = folder.lexically_normal();
    const auto app = application_folder().lexically_normal();
    const bool app_is_temporary = app == temporary_folder().lexically_normal();
    const auto below = target.lexically_relative(app);
    if (below.empty() || *below.begin() == "..") return {target.parent_path(), {target.filename().string()}};
    std::vector<std::string> names;
    if (!app_is_temporary) names.push_back(app.filename().string());
    for (const auto& part : below)
        if (part != "." && !part.empty()) names.push_back(part.string());
    return {app_is_temporary ? app : app.parent_path(), names};
}

}  // namespace kalvo::platform
