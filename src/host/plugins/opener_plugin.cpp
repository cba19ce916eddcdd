// "plugin:opener|...": addresses and files opened through the platform's opener.
#include "host/platform.hpp"
#include "host/service.hpp"
#include "host/services/opener_service.hpp"
#include "host/url_scope.hpp"

namespace kalvo::host {

void add_opener_service(ServiceRegistry& registry) {
    const services::OpenerPlatform platform{open_with_default_program, reveal_in_folder};
    Service service{"opener", {}};
    for (const auto& row : services::opener_commands()) {
        service.commands[std::string(row.name)] = [platform, run = row.run](ServiceCall call, Reply reply) {
            // Opener calls are limited by the group's global scope, not the command's own; without
            // one, an empty scope is checked.
            const ResolvedScope scope = call.global_scope != nullptr ? *call.global_scope : ResolvedScope{};
            // The check refers to the local `scope`, so `run` must be done with it before this
            // handler returns.
            run(platform, call.args, [&scope](const std::string& url) { return opener_url_allowed(scope, url); }, reply);
        };
    }
    registry.add(std::move(service));
}

}  // namespace kalvo::host
