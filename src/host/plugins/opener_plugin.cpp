// "plugin:opener|...": addresses and files opened through the platform's opener.
#include "host/url_scope.hpp"
#include "host/platform.hpp"
#include "host/service.hpp"
#include "host/service_replies.hpp"
#include "host/services/opener_service.hpp"

namespace kalvo::host {

void add_opener_service(ServiceRegistry& registry) {
    const services::OpenerPlatform platform{open_with_default_program, reveal_in_folder};
    Service service{"opener", {}};
    for (const char* command : {"open_url", "reveal_item_in_dir"}) {
        service.commands[command] = [platform, name = std::string(command)](ServiceCall call, ServiceAnswer answer) {
            const context::ResolvedScope scope = call.global_scope != nullptr ? *call.global_scope : context::ResolvedScope{};
            services::opener_command(
                platform, name, call.args, [&scope](const std::string& url) { return opener_url_allowed(scope, url); },
                reply_for(std::move(answer)));
        };
    }
    registry.add(std::move(service));
}

}  // namespace kalvo::host
