#include "host/call_router.hpp"

#include <atomic>
#include <memory>

#include "host/call_text.hpp"
#include "host/permission_check.hpp"
#include "host/platform.hpp"
#include "lib/dispatch.hpp"
#include "lib/text/utf8.hpp"

namespace kalvo::host {

namespace {

bool is_native_command(const std::string& name) {
    return name.rfind("plugin:", 0) != 0;
}

// The options of a call are read whichever way it goes, so that a fault in
// them is refused; then its bytes must all have arrived.
Result<nlohmann::json> read_options(const BridgeCall& call) {
    auto options = parse_call_json(call.options);
    if (options && call.bytes_lost) return Result<nlohmann::json>::fail("the call's bytes did not reach the host");
    return options;
}

}  // namespace

std::string reply_text(const CommandAnswer& answer) {
    std::string text = answer.ok ? "{\"ok\":true,\"value\":" : "{\"ok\":false,\"error\":";
    // The page reads UTF-8 only: a broken byte from the system (a printer's
    // name, say) shows as U+FFFD, as the services' writer does it.
    if (answer.json.empty()) text += "null";
    else if (is_valid_utf8(answer.json)) text += answer.json;
    else text += utf8_lossy(answer.json);
    return text += "}";
}

Reply once_answer(std::function<void(std::string reply)> deliver) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto sink = std::make_shared<std::function<void(std::string)>>(std::move(deliver));
    return [done, sink](CommandAnswer answer) {
        if (done->exchange(true)) return;
        (*sink)(reply_text(answer));
    };
}

namespace {

// One of the seven commands, on the command thread. The dispatcher catches
// what its commands throw, and answers with its writer's text, which goes to
// the page as it is.
void run_native(HostState& host, CommandCall native, const Reply& reply) {
    const std::string name = native.name;
    native.respond = reply;
    const bool handled = host.worker_slot && dispatch_command(std::move(native), host.app, *host.worker_slot);
    if (!handled) reply_error(reply, command_not_found_text(name));
}

void route_native(HostState& host, BridgeCall call, const Reply& reply) {
    CommandCall native;
    native.name = call.name;
    native.parts = std::move(call.binary);
    native.args = read_command_arguments(native.name, call.args, native.parts);
    if (!native.args) {
        // The page is told what is wrong with a text as for a service's call;
        // a fault only the core's reader sees (nesting deeper than it reads)
        // is the command's to answer, at the first key it asks for.
        if (auto page_read = parse_call_json(call.args); !page_read) {
            reply_error(reply, page_read.error);
            return;
        }
    }
    if (auto options = read_options(call); !options) {
        reply_error(reply, options.error);
        return;
    }
    // The native commands write files and print: only the app's own page
    // may call them, as it alone may call the services.
    if (!call.from_app_page) {
        reply_error(reply, "Command " + call.name + " not allowed by ACL");
        return;
    }
    // Names that are no command wait their turn too, so that every
    // answer comes in the order of the calls. This is the command
    // thread's entry: nothing may escape it, and the call is answered
    // (after an answer, a second one is dropped).
    host.commands.post([&host, native = std::move(native), reply]() mutable {
        const std::string name = native.name;
        try {
            run_native(host, std::move(native), reply);
        } catch (const std::exception& e) {
            reply_error(reply, name + " failed: " + e.what());
        } catch (...) {
            reply_error(reply, name + " failed");
        }
    });
}

void route_service(HostState& host, BridgeCall& call, nlohmann::json args, nlohmann::json options,
                   const Reply& reply) {
    const auto check = check_call(host.context->permissions, call.name, call.window_label, call.from_app_page);
    if (check.verdict != Verdict::Allowed) {
        reply_error(reply, refusal_text(check.verdict, call.name));
        return;
    }
    const ServiceHandler* handler = host.registry.find(check.group, check.command);
    if (!handler) {
        reply_error(reply, call.name + " is not available in this version of the program");
        return;
    }
    ServiceCall service_call;
    service_call.service = check.group;
    service_call.command = check.command;
    service_call.args = std::move(args);
    service_call.options = std::move(options);
    service_call.binary = std::move(call.binary);
    service_call.scope = check.scope;
    service_call.global_scope = check.global_scope;
    service_call.env = ServiceEnv{host.context, host.window};
    // A service's entry: what its handler throws is its answer.
    try {
        (*handler)(std::move(service_call), reply);
    } catch (const std::exception& e) {
        reply_error(reply, call.name + " failed: " + e.what());
    } catch (...) {
        reply_error(reply, call.name + " failed");
    }
}

}  // namespace

void route_call(HostState& host, BridgeCall call, Reply reply) {
    if (is_native_command(call.name)) {
        route_native(host, std::move(call), reply);
        return;
    }
    auto args = parse_call_json(call.args);
    if (!args) {
        reply_error(reply, args.error);
        return;
    }
    auto options = read_options(call);
    if (!options) {
        reply_error(reply, options.error);
        return;
    }
    route_service(host, call, std::move(*args), std::move(*options), reply);
}

void hand_to_opener(HostState& host, const std::string& uri) {
    BridgeCall call;
    call.name = "plugin:opener|open_url";
    call.from_app_page = true;
    call.window_label = window_label(host.window);
    route_service(host, call, nlohmann::json{{"url", uri}}, nullptr, once_answer([](std::string) {}));
}

}  // namespace kalvo::host
