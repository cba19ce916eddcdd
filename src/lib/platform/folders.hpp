// Where the program keeps its own files on this computer.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kalvo::platform {

// The application's identifier; names its folder under the per-user data folder.
inline constexpr const char* kApplicationId = "om.velmora.morvane";

// The per-user data folder joined with the application identifier, or the
// system's temporary folder itself (without the identifier) when the per-user
// folder cannot be resolved. Not created here.
std::filesystem::path application_folder();

// The system's temporary folder.
std::filesystem::path temporary_folder();

// A path as the text handed to the page: UTF-8, with whatever cannot be
// represented replaced by U+FFFD.
std::string path_text(const std::filesystem::path& path);

// The path that a UTF-8 text names (the reverse of path_text).
std::filesystem::path path_from_text(std::string_view text);

}  // namespace kalvo::platform
