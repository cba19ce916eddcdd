// A folder of the temporary folder named for a test and this process,
// emptied if an earlier run left it behind.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace kalvo::testing {

inline std::filesystem::path fresh_folder(const std::string& name) {
    auto folder = std::filesystem::temp_directory_path() / ("kalvo-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace kalvo::testing
