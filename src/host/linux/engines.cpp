// The engines of the platform services on this platform: libcurl, the
// Secret Service, libnotify, GIO, GTK's file chooser and the updater's
// private files.
#include "host/linux/host_window.hpp"
#include "host/linux/http_curl.hpp"
#include "host/linux/notification_libnotify.hpp"
#include "host/linux/opener_gio.hpp"
#include "host/linux/process_exec.hpp"
#include "host/linux/save_dialog_gtk.hpp"
#include "host/linux/token_store_libsecret.hpp"
#include "host/linux/update_files.hpp"
#include "host/platform.hpp"

namespace kalvo::host {

// Only the cookie file is chosen here; every other setting keeps the default of
// CurlEngineSettings.
services::HttpStart http_engine(const std::filesystem::path& cookie_file) {
    linux_host::CurlEngineSettings settings;
    settings.cookie_file = cookie_file;
    return linux_host::make_curl_engine(settings);
}

services::SecretBackend secret_store() { return linux_host::libsecret_backend(); }

std::optional<std::string> show_notification(const std::string& title, const std::string& body) {
    return linux_host::show_notification("Kalvo", title, body);
}

// Takes the place of the weak default in default_services.cpp, which answers every target with an
// error text. The signature must stay the same as there: with other parameter types this would be
// a separate overload, and callers would still link to the weak one.
std::optional<std::string> open_with_default_program(const std::string& target) {
    return linux_host::open_with_default(target);
}

std::optional<std::string> reveal_in_folder(const std::string& path) { return linux_host::reveal_in_folder(path); }

// Modal to window "main" when it exists.
std::optional<std::string> show_save_dialog(HostWindow* window, const SaveDialogRequest& request) {
    // Both checks are needed: on_destroy clears the GTK window inside HostWindow, while
    // host.window goes on pointing at the struct. Without a parent the dialog still runs, tied to
    // no window.
    GtkWindow* parent = window != nullptr && window->window != nullptr ? GTK_WINDOW(window->window) : nullptr;
    return linux_host::run_save_dialog(parent, request);
}

std::optional<std::string> prepare_private_folder(const std::filesystem::path& folder) {
    return linux_host::prepare_private_folder(folder);
}

// Gives back either the file or a text, so a caller has to check which one it holds before using
// the file.
std::variant<services::DownloadFile, std::string> create_private_download(const std::filesystem::path& folder) {
    return linux_host::create_private_download(folder);
}

std::optional<std::string> run_installer(const std::filesystem::path& installer, const std::vector<std::string>& args) {
    return linux_host::run_installer(installer, args);
}

std::string restart_program() { return linux_host::restart_self(); }

}  // namespace kalvo::host
