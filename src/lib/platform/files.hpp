// Creating folders and writing whole files, with the system's error texts.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kalvo::platform {

enum class Links { follow, refuse };

// Creates `folder` and every missing parent. Gives the system's error text on
// failure, no value on success (an existing folder is a success).
std::optional<std::string> create_folders(const std::filesystem::path& folder);

// Writes `bytes` to `file`, replacing any file there. With Links::refuse a
// symbolic link at `file` is not followed and the write fails. Gives the
// system's error text on failure.
std::optional<std::string> write_whole_file(const std::filesystem::path& file, std::string_view bytes,
                                            Links links = Links::follow);

// The absolute form of an existing `entry` with every link resolved, in the
// system's own spelling (on Windows the extended-length form, "\\?\C:\..."),
// or no value when the system cannot give one.
std::optional<std::filesystem::path> canonical_path(const std::filesystem::path& entry);

}  // namespace kalvo::platform
