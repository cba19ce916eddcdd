/*
 * Registers small command groups whose answers are fixed values or direct reads of the application
 * context and the window. Each entry is a plain function wrapped into a handler that replies at
 * once, so no state is held here. The function must run after the services that bring their own
 * "resources" group.
 */
#include "host/builtin_services.hpp"

#include "host/platform.hpp"

namespace kalvo::host {

namespace {

// Takes a function pointer, so the lambdas passed in cannot capture; what they need comes from the
// call. The reply is given before the handler returns, and an exception from the read passes on to
// the handler's caller.
ServiceHandler constant(nlohmann::json (*read)(const ServiceCall&)) {
    return [read](ServiceCall call, Reply reply) { reply_ok(reply, read(call)); };
}

}  // namespace

void add_builtin_services(ServiceRegistry& registry) {
    // The first three entries read through the context pointer, which the caller must have set in
    // the call's environment.
    registry.add(Service{"app", {
        {"version", constant([](const ServiceCall& c) -> nlohmann::json { return c.env.app_context->version; })},
        {"name", constant([](const ServiceCall& c) -> nlohmann::json { return c.env.app_context->product_name; })},
        {"identifier", constant([](const ServiceCall& c) -> nlohmann::json { return c.env.app_context->identifier; })},
        {"toolkit_version", constant([](const ServiceCall&) -> nlohmann::json { return KALVO_VERSION; })},
        {"bundle_type", constant([](const ServiceCall&) -> nlohmann::json { return nullptr; })},
        {"supports_multiple_windows", constant([](const ServiceCall&) -> nlohmann::json { return false; })},
    }});
    // Only the title and the maximized state are asked of the window; the rest are constants.
    registry.add(Service{"window", {
        {"title", constant([](const ServiceCall& c) -> nlohmann::json { return window_title(c.env.window); })},
        {"is_maximized",
         constant([](const ServiceCall& c) -> nlohmann::json { return window_is_maximized(c.env.window); })},
        {"is_resizable", constant([](const ServiceCall&) -> nlohmann::json { return true; })},
        {"is_maximizable", constant([](const ServiceCall&) -> nlohmann::json { return true; })},
        {"is_minimizable", constant([](const ServiceCall&) -> nlohmann::json { return true; })},
        {"is_closable", constant([](const ServiceCall&) -> nlohmann::json { return true; })},
        {"is_decorated", constant([](const ServiceCall&) -> nlohmann::json { return true; })},
        {"is_always_on_top", constant([](const ServiceCall&) -> nlohmann::json { return false; })},
        {"get_all_windows", constant([](const ServiceCall&) -> nlohmann::json { return {"main"}; })},
    }});
    registry.add(Service{"webview", {
        {"get_all_webviews", constant([](const ServiceCall&) -> nlohmann::json {
             // The extra braces make a list holding one object, not a bare object.
             return nlohmann::json::array({{{"label", "main"}, {"windowLabel", "main"}}});
         })},
    }});
    // Services holding page-visible resources (the updater) close their own.
    if (registry.find("resources", "close") == nullptr) {
        // Reached only when no close is registered yet; this one accepts the call and answers
        // null.
        registry.add(Service{"resources", {
            {"close", constant([](const ServiceCall&) -> nlohmann::json { return nullptr; })},
        }});
    }
}

}  // namespace kalvo::host
