// "plugin:token-store|get/set/delete" on the platform's secret store. This
// service is not a framework service: its group "token-store" (commands get,
// set, delete) must be granted to window "main" by a default permission set
// of its own.
#include "host/platform.hpp"
#include "host/service.hpp"
#include "host/service_replies.hpp"

namespace kalvo::host {

void add_token_store_service(ServiceRegistry& registry) {
    auto store = services::make_token_store(secret_store());
    Service service{"token-store", {}};
    for (const char* command : {"get", "set", "delete"}) {
        service.commands[command] = [store, name = std::string(command)](ServiceCall call, ServiceAnswer answer) {
            services::token_store_command(store, name, call.args, reply_for(std::move(answer)));
        };
    }
    registry.add(std::move(service));
}

}  // namespace kalvo::host
