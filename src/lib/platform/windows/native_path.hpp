// The text handed to the file system for a path: a long absolute path gets
// the extended-length prefix, so that no MAX_PATH limit applies to it.
#pragma once

#include <filesystem>
#include <string>

namespace kalvo::platform::windows {

std::wstring native_path(const std::filesystem::path& path);

}  // namespace kalvo::platform::windows
