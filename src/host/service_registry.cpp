/*
 * Keeps handlers by service and command name and routes in a list, and looks them up by pointers
 * into those containers, so a later add_route can leave an earlier route pointer dangling.
 */
#include "host/service.hpp"

namespace kalvo::host {

void ServiceRegistry::add(Service service) {
    auto& slot = services[service.name];
    slot.name = service.name;
    for (auto& [command, handler] : service.commands) slot.commands[command] = std::move(handler);
}

void ServiceRegistry::add_route(std::string prefix, SchemeRoute route) {
    routes.emplace_back(std::move(prefix), std::move(route));
}

void ServiceRegistry::add_page_script(std::string source) { page_scripts.push_back(std::move(source)); }

const ServiceHandler* ServiceRegistry::find(const std::string& service, const std::string& command) const {
    auto s = services.find(service);
    if (s == services.end()) return nullptr;
    auto c = s->second.commands.find(command);
    return c == s->second.commands.end() ? nullptr : &c->second;
}

const SchemeRoute* ServiceRegistry::find_route(const std::string& path) const {
    // The first registered match wins, not the longest: "/a/" added before "/a/b/" also takes
    // "/a/b/1".
    for (const auto& [prefix, route] : routes)
        if (!prefix.empty() && path.rfind(prefix, 0) == 0) return &route;
    return nullptr;
}

std::string app_origin() { return "kalvo://localhost"; }

std::string app_url(const std::string& path) { return app_origin() + path; }

}  // namespace kalvo::host
