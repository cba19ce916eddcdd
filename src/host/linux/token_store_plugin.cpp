// "plugin:token-store|get/set/delete" on this platform. This service is not a
// framework service: its group "token-store" (commands get, set, delete) must
// be granted to window "main" by a default permission set of its own.
#include "host/linux/service_replies.hpp"
#include "host/linux/token_store_libsecret.hpp"
#include "host/service.hpp"

namespace kalvo::host {

void add_token_store_service(ServiceRegistry& registry) {
    auto store = services::make_token_store(linux_host::libsecret_backend());
    Service service{"token-store", {}};
    for (const char* command : {"get", "set", "delete"}) {
        service.commands[command] = [store, name = std::string(command)](ServiceCall call, ServiceAnswer answer) {
            services::token_store_command(store, name, call.args, linux_host::reply_for(std::move(answer)));
        };
    }
    registry.add(std::move(service));
}

}  // namespace kalvo::host
