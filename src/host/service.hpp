// Platform services: the host-side handlers behind the page's
// "plugin:<service>|<command>" calls. Handlers run on the main thread, after
// the permission check, and must still apply their own scope (the HTTP URL
// patterns, the opener's); `answer` may be called later, once, from any
// thread. Errors are answered as values, never thrown.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "context/app_context.hpp"
#include "host/services/body_stream.hpp"
#include "host/services/reply.hpp"
#include "lib/command_call.hpp"

namespace kalvo::host {

struct HostWindow;  // the window "main" and its web view (platform layer)

using services::Reply;
using services::reply_error;
using services::reply_ok;

// What a handler gets besides its arguments.
struct ServiceEnv {
    const context::ApplicationContext* app_context = nullptr;
    HostWindow* window = nullptr;      // see the window functions of platform.hpp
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

using ServiceHandler = std::function<void(ServiceCall, Reply)>;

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
    std::optional<services::BodyStream> stream;  // the body as it arrives, instead of `body`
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

// The service adders, called once at start-up in this order.
void add_http_service(ServiceRegistry& registry);
void add_opener_service(ServiceRegistry& registry);
void add_updater_service(ServiceRegistry& registry);
void add_process_service(ServiceRegistry& registry);
void add_notification_service(ServiceRegistry& registry);
void add_token_store_service(ServiceRegistry& registry);

}  // namespace kalvo::host
