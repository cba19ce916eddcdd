// The application folder on Linux: the XDG per-user data folder
// ($XDG_DATA_HOME, else ~/.local/share) joined with the application identifier.
#include "lib/platform/folders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <system_error>

#include "lib/text/utf8.hpp"

namespace kalvo::platform {
namespace {

std::optional<std::filesystem::path> absolute_from_env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    std::filesystem::path path(value);
    // The XDG rules say relative values are to be ignored.
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

// $HOME when set; the account's entry only when HOME is unset or empty. A HOME
// that is set but relative cannot be resolved.
std::optional<std::filesystem::path> home_folder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') return absolute_from_env("HOME");
    const passwd* entry = getpwuid(getuid());
    if (entry == nullptr || entry->pw_dir == nullptr || entry->pw_dir[0] != '/') return std::nullopt;
    return std::filesystem::path(entry->pw_dir);
}

std::optional<std::filesystem::path> per_user_data_folder() {
    if (auto data = absolute_from_env("XDG_DATA_HOME")) return data;
    if (auto home = home_folder()) return *home / ".local" / "share";
    return std::nullopt;
}

}  // namespace

std::filesystem::path temporary_folder() {
    std::error_code error;
    auto folder = std::filesystem::temp_directory_path(error);
    if (error || folder.empty()) return "/tmp";
    return folder;
}

std::filesystem::path application_folder() {
    if (auto data = per_user_data_folder()) return *data / kApplicationId;
    return temporary_folder();
}

std::string path_text(const std::filesystem::path& path) {
    return utf8_lossy(path.native());
}

std::filesystem::path path_from_text(std::string_view text) { return std::filesystem::path(text); }

}  // namespace kalvo::platform
