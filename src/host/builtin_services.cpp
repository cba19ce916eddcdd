#include "host/builtin_services.hpp"

#include "host/platform.hpp"

namespace kalvo::host {

namespace {

ServiceHandler constant(nlohmann::json (*read)(const ServiceCall&)) {
    return [read](ServiceCall call, ServiceAnswer answer) { answer.ok(read(call)); };
}

ServiceHandler unavailable(std::string text) {
    return [text](ServiceCall, ServiceAnswer answer) { answer.fail(text); };
}

}  // namespace

void add_builtin_services(ServiceRegistry& registry) {
    registry.add(Service{"app", {
        {"version", constant([](const ServiceCall& c) -> nlohmann::json { return c.env.app_context->version; })},
        {"name", constant([](const ServiceCall& c) -> nlohmann::json { return c.env.app_context->product_name; })},
        {"identifier", constant([](const ServiceCall& c) -> nlohmann::json { return c.env.app_context->identifier; })},
        {"toolkit_version", constant([](const ServiceCall&) -> nlohmann::json { return KALVO_VERSION; })},
        {"bundle_type", constant([](const ServiceCall&) -> nlohmann::json { return nullptr; })},
        {"supports_multiple_windows", constant([](const ServiceCall&) -> nlohmann::json { return false; })},
    }});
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
             return nlohmann::json::array({{{"label", "main"}, {"windowLabel", "main"}}});
         })},
    }});
    // The host keeps no page-visible resources, so closing one has nothing to release.
    registry.add(Service{"resources", {
        {"close", constant([](const ServiceCall&) -> nlohmann::json { return nullptr; })},
    }});
}

// This build has no updater: its commands are granted but refuse clearly.
void add_updater_service(ServiceRegistry& registry) {
    const std::string text = "The updater is not available in this build of the program";
    registry.add(Service{"updater", {
        {"check", unavailable(text)},
        {"download", unavailable(text)},
        {"install", unavailable(text)},
        {"download_and_install", unavailable(text)},
    }});
}

}  // namespace kalvo::host
