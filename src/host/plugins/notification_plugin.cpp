// "plugin:notification|...": desktop notifications through the platform's notifier.
#include "host/platform.hpp"
#include "host/service.hpp"
#include "host/services/notification_service.hpp"

namespace kalvo::host {

void add_notification_service(ServiceRegistry& registry) {
    // One service is made here and captured by each command's handler, so it stays usable after
    // this function returns.
    auto service = services::make_notifications(show_notification);
    Service group{"notification", {}};
    for (const auto& row : services::notification_commands()) {
        // `run` is copied out of the row, so the handler does not depend on the loop's reference
        // later.
        group.commands[std::string(row.name)] = [service, run = row.run](ServiceCall call, Reply reply) {
            run(service, call.args, reply);
        };
    }
    registry.add(std::move(group));
}

}  // namespace kalvo::host
