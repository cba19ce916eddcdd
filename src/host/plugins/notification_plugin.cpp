// "plugin:notification|...": desktop notifications through the platform's notifier.
#include "host/platform.hpp"
#include "host/service.hpp"
#include "host/service_replies.hpp"
#include "host/services/notification_service.hpp"

namespace kalvo::host {

void add_notification_service(ServiceRegistry& registry) {
    auto service = services::make_notifications(show_notification);
    Service group{"notification", {}};
    for (const char* command :
         {"is_permission_granted", "request_permission", "notify", "register_action_types", "register_listener", "cancel",
          "get_pending", "remove_active", "get_active", "check_permissions", "show", "batch", "list_channels",
          "delete_channel", "create_channel", "permission_state"}) {
        group.commands[command] = [service, name = std::string(command)](ServiceCall call, ServiceAnswer answer) {
            services::notification_command(service, name, call.args, reply_for(std::move(answer)));
        };
    }
    registry.add(std::move(group));
}

}  // namespace kalvo::host
