// "plugin:token-store|get/set/delete" on the platform's secret store. This
// service is not a framework service: its group "token-store" (commands get,
// set, delete) must be granted to window "main" by a default permission set
// of its own.
#include "host/platform.hpp"
#include "host/service.hpp"

namespace kalvo::host {

void add_token_store_service(ServiceRegistry& registry) {
    auto store = services::make_token_store(secret_store());
    Service service{"token-store", {}};
    for (const auto& row : services::token_store_commands()) {
        service.commands[std::string(row.name)] = [store, run = row.run](ServiceCall call, Reply reply) {
            run(store, call.args, reply);
        };
    }
    registry.add(std::move(service));
}

}  // namespace kalvo::host
