/*
 * Hands addresses and paths to the desktop; no value means it worked, a text says why not. Paths
 * are turned into file URIs first, since both the launcher and the file manager take URIs.
 * Revealing asks the file manager over D-Bus and falls back to launching the parent folder.
 */
#include "host/linux/opener_gio.hpp"

#include <gio/gio.h>

#include <filesystem>

namespace kalvo::linux_host {
namespace {

// Takes over the error and frees it once its message is copied; the fallback text covers a null
// error or message.
std::optional<std::string> take_error(GError* error, const char* fallback) {
    std::string text = error != nullptr && error->message != nullptr ? error->message : fallback;
    if (error != nullptr) g_error_free(error);
    return text;
}

std::string uri_of_path(const std::string& path) {
    GFile* file = g_file_new_for_path(path.c_str());
    gchar* uri = g_file_get_uri(file);
    std::string text = uri != nullptr ? uri : "";
    g_free(uri);
    g_object_unref(file);
    return text;
}

}  // namespace

std::optional<std::string> open_with_default(const std::string& target) {
    const bool is_path = !target.empty() && target.front() == '/';
    const std::string uri = is_path ? uri_of_path(target) : target;
    if (!is_path && g_uri_peek_scheme(uri.c_str()) == nullptr) return "not an address or an absolute path: " + target;
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
        return take_error(error, "no program is set up to open this");
    }
    return std::nullopt;
}

std::optional<std::string> reveal_in_folder(const std::string& path) {
    std::error_code failure;
    if (path.empty() || path.front() != '/' || !std::filesystem::exists(path, failure)) {
        return "no such file or folder: " + path;
    }
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus != nullptr) {
        const std::string uri = uri_of_path(path);
        const gchar* uris[] = {uri.c_str(), nullptr};
        // With auto-start off, a bus name without an owner fails instead of launching a service,
        // and the wait ends after 5000 ms.
        GVariant* answer = g_dbus_connection_call_sync(
            bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
            "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr,
            &error);
        g_object_unref(bus);
        if (answer != nullptr) {
            g_variant_unref(answer);
            return std::nullopt;
        }
    }
    // This error is dropped because the fallback reports its own result: for "/a/b.txt" it opens
    // "/a".
    if (error != nullptr) g_error_free(error);
    return open_with_default(std::filesystem::path(path).parent_path().string());
}

}  // namespace kalvo::linux_host
