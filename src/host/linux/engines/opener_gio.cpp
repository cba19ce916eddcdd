// Opening addresses and files with their default programs, and showing a file
// in its folder, through GIO and the desktop's file manager.
#include <gio/gio.h>

#include <filesystem>

#include "host/linux/engines/gerror_text.hpp"
#include "host/platform.hpp"

namespace kalvo::host {
namespace {

std::string uri_of_path(const std::string& path) {
    g_autoptr(GFile) file = g_file_new_for_path(path.c_str());
    g_autofree gchar* uri = g_file_get_uri(file);
    return uri != nullptr ? uri : "";
}

}  // namespace

Result<void> open_with_default_program(const std::string& target) {
    const bool is_path = !target.empty() && target.front() == '/';
    const std::string uri = is_path ? uri_of_path(target) : target;
    if (!is_path && g_uri_peek_scheme(uri.c_str()) == nullptr)
        return Result<void>::fail("not an address or an absolute path: " + target);
    g_autoptr(GError) error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
        return Result<void>::fail(gerror_text(error, "no program is set up to open this"));
    }
    return Result<void>::ok();
}

// Asks the file manager to show `path` selected in its folder; opens the
// folder itself when no file manager answers.
Result<void> reveal_in_folder(const std::string& path) {
    std::error_code failure;
    if (path.empty() || path.front() != '/' || !std::filesystem::exists(path, failure)) {
        return Result<void>::fail("no such file or folder: " + path);
    }
    g_autoptr(GError) error = nullptr;
    g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus != nullptr) {
        const std::string uri = uri_of_path(path);
        const gchar* uris[] = {uri.c_str(), nullptr};
        g_autoptr(GVariant) answer = g_dbus_connection_call_sync(
            bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
            "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr,
            &error);
        if (answer != nullptr) return Result<void>::ok();
    }
    return open_with_default_program(std::filesystem::path(path).parent_path().string());
}

}  // namespace kalvo::host
