// Creating folders and writing whole files, with the system's error texts.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lib/result.hpp"

namespace kalvo::platform {

enum class Links { follow, refuse };

// Creates `folder` and every missing parent. Fails with the system's error
// text (an existing folder is a success).
Result<void> create_folders(const std::filesystem::path& folder);

// Writes `bytes` to `file`, replacing any file there. With Links::refuse a
// symbolic link at `file` is not followed and the write fails. Gives the
// system's error text on failure.
Result<void> write_whole_file(const std::filesystem::path& file, std::string_view bytes, Links links = Links::follow);

// The absolute form of an existing `entry` with every link resolved, in the
// system's own spelling (on Windows the extended-length form, "\\?\C:\..."),
// or no value when the system cannot give one.
std::optional<std::filesystem::path> canonical_path(const std::filesystem::path& entry);

}  // namespace kalvo::platform
