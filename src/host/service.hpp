// Platform services: the host-side handlers behind the page's
// "plugin:<service>|<command>" calls.
//
// NOTE for the host-services code (http, opener, process, notification,
// token-store): define the adder of your service, e.g.
//
//     void kalvo::host::add_http_service(ServiceRegistry& registry) {
//         registry.add(Service{"http", {
//             {"fetch", [](ServiceCall call, ServiceAnswer answer) {
//                 // call.args is the JSON argument object; Uint8Arrays of the
//                 // page arrive in call.binary, referenced from call.args as
//                 // {"$kalvoBytes": <index>} (see binary_placeholder_index).
//                 // call.scope holds the HTTP allow list (check with
//                 // kalvo::context::http_url_allowed), call.global_scope the
//                 // opener's (kalvo::context::opener_url_allowed).
//                 std::thread([answer] {
//                     answer(ServiceAnswer::Ok, nlohmann::json{{"rid", 1}});
//                 }).detach();
//             }},
//         }});
//     }
//
// The host calls add_http_service, add_opener_service, add_updater_service,
// add_process_service, add_notification_service and add_token_store_service
// once at start-up, in that order; the host carries weak empty defaults, so
// a service whose file is not written yet simply has no handlers (its granted
// commands then fail with a clear text). Handlers are invoked on the main
// thread; `answer` may be called later, once, from any thread (the host moves
// it to the main thread before the page sees it). Do not throw out of a
// handler: the host catches and reports it, but errors are values here.
//
// The permission check has already run when a handler is called: a handler
// never sees a call the page is not allowed to make, but must still apply
// its scope (the HTTP URL patterns, the opener's URL patterns).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "context/app_context.hpp"
#include "lib/command_call.hpp"

namespace kalvo::host {

struct HostWindow;  // the window "main" and its web view (platform layer)

// Answers one call. Thread-safe; the first call wins, later ones are ignored.
struct ServiceAnswer {
    enum Kind { Ok, Err };
    std::function<void(Kind, nlohmann::json)> deliver;
    void operator()(Kind kind, nlohmann::json value) const { deliver(kind, std::move(value)); }
    void ok(nlohmann::json value) const { deliver(Ok, std::move(value)); }
    void fail(const std::string& text) const { deliver(Err, text); }
};

// What a handler gets besides its arguments.
struct ServiceEnv {
    const context::ApplicationContext* app_context = nullptr;
    AppHandle* app = nullptr;          // resource folder, save dialog, opener
    HostWindow* window = nullptr;      // use the window helpers below
    std::string window_label = "main";
};

struct ServiceCall {
    std::string service;  // "http"
    std::string command;  // "fetch"
    nlohmann::json args;  // the argument object (null when the page gave none)
    nlohmann::json options;  // the third argument of invoke, usually null
    std::vector<std::vector<std::uint8_t>> binary;  // the page's Uint8Arrays
    const context::ResolvedScope* scope = nullptr;         // command scope, if any
    const context::ResolvedScope* global_scope = nullptr;  // group scope, if any
    ServiceEnv env;
};

using ServiceHandler = std::function<void(ServiceCall, ServiceAnswer)>;

struct Service {
    std::string name;  // "http", "opener", "window", ...
    std::map<std::string, ServiceHandler> commands;
};

// A request for the app's own scheme under a registered route prefix.
struct SchemeRequest {
    std::string path;   // without query and fragment, e.g. "/__kalvo/http/7"
    std::string query;  // without the "?"
    std::string method;
};

struct SchemeResponse {
    int status = 200;
    std::string content_type = "application/octet-stream";
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<std::uint8_t> body;
};

// Called on the main thread; `respond` may be called later from any thread.
using SchemeRoute = std::function<void(SchemeRequest, std::function<void(SchemeResponse)> respond)>;

struct ServiceRegistry {
    std::map<std::string, Service> services;
    std::vector<std::pair<std::string, SchemeRoute>> routes;  // prefix -> handler
    std::vector<std::string> page_scripts;  // run in the app's top frame after the bridge

    // Adds or extends a service (commands of the same name replace earlier ones).
    void add(Service service);
    // Serves every app-scheme path that begins with `prefix` (for example
    // "/__kalvo/http/"); the page reads it with fetch(), as an ArrayBuffer.
    void add_route(std::string prefix, SchemeRoute route);
    // A script injected into the app's own top frame, after the bridge.
    void add_page_script(std::string source);

    const ServiceHandler* find(const std::string& service, const std::string& command) const;
    const SchemeRoute* find_route(const std::string& path) const;
};

// The app's own origin as the page sees it ("kalvo://localhost"), and the
// address under which a route is reached: app_url("/__kalvo/http/7").
std::string app_origin();
std::string app_url(const std::string& path);

// Index of a {"$kalvoBytes": N} placeholder, or no value for anything else.
std::optional<std::size_t> binary_placeholder_index(const nlohmann::json& value);

// Sends an event to the page: window.__KALVO__.listen(channel, cb) receives
// `payload`. Thread-safe.
void emit_to_page(const std::string& channel, nlohmann::json payload);

// Window helpers for handlers (main thread only).
std::string window_title(HostWindow* window);
bool window_is_maximized(HostWindow* window);
void close_window(HostWindow* window);

// Runs `task` on the main thread (from any thread).
void run_on_main_thread(std::function<void()> task);

// Asks the event loop to end the program with `code` (from any thread).
void quit_program(int code);

// Hooks of the desktop services behind AppHandle (weak defaults in the host:
// the dialog reports a cancel, the opener an error text).
std::optional<std::string> show_save_dialog(HostWindow* window, const SaveDialogRequest& request);
std::optional<std::string> open_with_default_program(const std::string& target);

// The service adders (see the note at the top).
void add_http_service(ServiceRegistry& registry);
void add_opener_service(ServiceRegistry& registry);
void add_updater_service(ServiceRegistry& registry);
void add_process_service(ServiceRegistry& registry);
void add_notification_service(ServiceRegistry& registry);
void add_token_store_service(ServiceRegistry& registry);

}  // namespace kalvo::host
