// "plugin:opener|..." on this platform, and the open-path operation of the
// local commands (opening a written report), both through GIO.
#include "context/url_scope.hpp"
#include "host/linux/opener_gio.hpp"
#include "host/linux/service_replies.hpp"
#include "host/service.hpp"
#include "host/services/opener_service.hpp"

namespace kalvo::host {

// Applies no URL scope, unlike the plugin commands below.
std::optional<std::string> open_with_default_program(const std::string& target) {
    return linux_host::open_with_default(target);
}

void add_opener_service(ServiceRegistry& registry) {
    const services::OpenerPlatform platform{linux_host::open_with_default, linux_host::reveal_in_folder};
    Service service{"opener", {}};
    for (const char* command : {"open_url", "reveal_item_in_dir"}) {
        // Each handler keeps its own copies of the platform functions and the command name,
        // because it outlives this function and the loop.
        service.commands[command] = [platform, name = std::string(command)](ServiceCall call, ServiceAnswer answer) {
            // A call that brings no scope is judged against a default-constructed one, so the
            // check below still runs on a valid object.
            const context::ResolvedScope scope = call.global_scope != nullptr ? *call.global_scope : context::ResolvedScope{};
            // The URL check borrows the scope from this handler's frame, so it must not be kept
            // after the handler returns.
            services::opener_command(
                platform, name, call.args, [&scope](const std::string& url) { return context::opener_url_allowed(scope, url); },
                linux_host::reply_for(std::move(answer)));
        };
    }
    registry.add(std::move(service));
}

}  // namespace kalvo::host
