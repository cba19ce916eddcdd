// "plugin:process|exit" and "restart".
#include "host/platform.hpp"
#include "host/service.hpp"

namespace kalvo::host {

void add_process_service(ServiceRegistry& registry) {
    Service service{"process", {}};
    service.commands["exit"] = [](ServiceCall call, Reply reply) {
        int code = 0;
        if (call.args.is_object() && call.args.contains("code") && call.args["code"].is_number_integer()) {
            code = static_cast<int>(call.args["code"].get<long long>() & 0xff);
        }
        reply_ok(reply, nullptr);
        quit_program(code);
    };
    service.commands["restart"] = [](ServiceCall, Reply reply) {
        // Handlers run on the main thread, so nothing of the loop is half-way
        // when the process is replaced. Only a failure is ever answered.
        reply_error(reply, restart_program());
    };
    registry.add(std::move(service));
}

}  // namespace kalvo::host
