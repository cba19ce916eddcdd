// What a platform layer (src/host/linux/, one day src/host/windows/) gives
// the host: the window with its web view and event loop, and the engines
// behind the platform services. Everything else of the host is neutral and
// built on these functions alone. Each function names the file of
// src/host/linux/ that implements it there (an engine's under engines/).
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/services/http_types.hpp"
#include "host/services/token_store_service.hpp"
#include "host/services/updater_service.hpp"
#include "lib/command_call.hpp"
#include "lib/result.hpp"

namespace kalvo::host {

struct HostState;
struct HostWindow;  // the window "main" and its web view, as the platform holds it

struct RunOutcome {
    enum Stage { Ended, BuildFailed, SetupFailed } stage = Ended;
    std::string error;
    int exit_code = 0;
};

// --- Window, web view and event loop ---

// Opens window "main" from the context, runs `startup_hook` once and then the
// event loop until the program ends; how it ended.
// Linux: app_window.cpp
RunOutcome run_application(HostState& host, bool (*startup_hook)(HostState&));

// Asks `window` to maximise; the outcome is not looked at.
// Linux: app_window.cpp
void maximize_window(HostWindow* window);

// The label `window` was created with ("main" when there is no window).
// Linux: app_window.cpp
std::string window_label(HostWindow* window);

// The title of `window` ("" when there is none).
// Linux: app_window.cpp
std::string window_title(HostWindow* window);

// Whether `window` is maximised.
// Linux: app_window.cpp
bool window_is_maximized(HostWindow* window);

// The script expression that, in the bridge's isolated world, gives the
// function posting one message to the host and giving a promise of the
// reply text, or null where the host's handler is missing.
// Linux: script_bridge.cpp
std::string bridge_post_expression();

// Sends an event to the page: window.__KALVO__.listen(channel, cb) receives
// `payload`. From any thread.
// Linux: script_bridge.cpp
void emit_to_page(const std::string& channel, nlohmann::json payload);

// Runs `task` on the main thread: at once when called there, else queued.
// Linux: main_thread.cpp
void run_on_main_thread(std::function<void()> task);

// Runs `task` on the main thread every `period` from now on, for as long as
// the program runs. From any thread.
// Linux: main_thread.cpp
void run_every(std::chrono::seconds period, std::function<void()> task);

// Asks the event loop to end the program with `code`. From any thread.
// Linux: main_thread.cpp
void quit_program(int code);

// --- One running copy per user ---

// Makes this run the program's one copy for the user, known by `app_id`:
// true when it is, and `on_second_start` then runs on the main thread each
// time the program is started again. False when a copy already runs: it has
// been asked to bring its window to the front, and this run is to end before
// it touches the application's files or connects anywhere. True as well when
// the system cannot tell.
// Linux: engines/single_instance_gio.cpp
bool claim_single_instance(const std::string& app_id, std::function<void()> on_second_start);

// Shows `window` and brings it to the front; nothing when it is null.
// Linux: app_window.cpp
void present_window(HostWindow* window);

// --- Engines of the platform services ---

// The HTTP transfer engine, its cookies kept in `cookie_file`.
// Linux: engines/http_curl.cpp
services::HttpStart http_engine(const std::filesystem::path& cookie_file);

// The system's secret store.
// Linux: engines/token_store_libsecret.cpp
services::SecretBackend secret_store();

// Shows one desktop notification.
// Linux: engines/notification_libnotify.cpp
Result<void> show_notification(const std::string& title, const std::string& body);

// Opens an address or an absolute path with its default program.
// Linux: engines/opener_gio.cpp
Result<void> open_with_default_program(const std::string& target);

// Shows the file at `path` in its folder.
// Linux: engines/opener_gio.cpp
Result<void> reveal_in_folder(const std::string& path);

// Runs the modal save dialog over `window` (may be null); the chosen path,
// or no value when the operator cancelled.
// Linux: app_window.cpp (the dialog itself: engines/save_dialog_gtk.cpp)
std::optional<std::string> show_save_dialog(HostWindow* window, const SaveDialogRequest& request);

// Starts this program anew in place of the running one; returns only on
// failure, with its text.
// Linux: engines/process_exec.cpp
std::string restart_program();

// --- The updater's files ---

// Creates `folder` when missing and makes sure it is a folder of this user
// that nobody else can write; fails with the error text otherwise.
// Linux: engines/update_files.cpp
Result<void> prepare_private_folder(const std::filesystem::path& folder);

// A new file in `folder` (prepared as above) that only this user can reach,
// created for one download; the error text when it cannot be made.
// Linux: engines/update_files.cpp
Result<services::DownloadFile> create_private_download(const std::filesystem::path& folder);

// Runs the verified installer at `installer` with `args` and waits for it to
// end, killing it after 15 minutes; the error text when it could not start,
// did not end in time or did not succeed.
// Linux: engines/update_files.cpp
Result<void> run_installer(const std::filesystem::path& installer, const std::vector<std::string>& args);

}  // namespace kalvo::host
