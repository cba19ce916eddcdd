#include "host/call_router.hpp"

#include <atomic>
#include <memory>

#include "host/permission_check.hpp"
#include "host/platform.hpp"
#include "host/services/binary_placeholder.hpp"
#include "lib/dispatch.hpp"
#include "lib/text/utf8.hpp"

namespace kalvo::host {

using services::binary_placeholder_index;

namespace {

nlohmann::json with_bytes(const nlohmann::json& value, const std::vector<std::vector<std::uint8_t>>& binary,
                          bool& bad_index) {
    if (auto index = binary_placeholder_index(value)) {
        if (*index >= binary.size()) {
            bad_index = true;
            return nullptr;
        }
        nlohmann::json list = nlohmann::json::array();
        const auto& bytes = binary[*index];
        list.get_ref<nlohmann::json::array_t&>().reserve(bytes.size());
        for (auto b : bytes) list.push_back(b);
        return list;
    }
    if (value.is_object()) {
        nlohmann::json out = nlohmann::json::object();
        for (auto it = value.begin(); it != value.end(); ++it) out[it.key()] = with_bytes(it.value(), binary, bad_index);
        return out;
    }
    if (value.is_array()) {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& v : value) out.push_back(with_bytes(v, binary, bad_index));
        return out;
    }
    return value;
}

bool is_native_command(const std::string& name) {
    return name.rfind("plugin:", 0) != 0;
}

}  // namespace

std::optional<std::string> native_args_text(const nlohmann::json& args,
                                            const std::vector<std::vector<std::uint8_t>>& binary) {
    if (binary_placeholder_index(args)) return std::nullopt;  // a raw byte payload
    bool bad_index = false;
    auto expanded = with_bytes(args, binary, bad_index);
    return expanded.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void fill_native_args(CommandCall& native, const nlohmann::json& args,
                      std::vector<std::vector<std::uint8_t>>& binary) {
    // A top-level byte argument (a document to print) is handed over as bytes,
    // so a 20 MiB document is never turned into a text of numbers and parsed
    // back; nested ones, which no command takes, expand as before.
    if (!args.is_object() || binary_placeholder_index(args)) {
        native.args_json = native_args_text(args, binary);
        return;
    }
    nlohmann::json rest = nlohmann::json::object();
    for (auto it = args.begin(); it != args.end(); ++it) {
        auto index = binary_placeholder_index(it.value());
        if (index && *index < binary.size()) {
            native.binary_args.emplace_back(it.key(), std::move(binary[*index]));
        } else {
            rest[it.key()] = it.value();
        }
    }
    native.args_json = native_args_text(rest, binary);
}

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
void run_native(HostState& host, BridgeCall& call, const Reply& reply) {
    CommandCall native;
    native.name = call.name;
    fill_native_args(native, call.args, call.binary);
    native.respond = reply;
    const bool handled = host.worker_slot && dispatch_command(std::move(native), host.app, *host.worker_slot);
    if (!handled) reply_error(reply, command_not_found_text(call.name));
}

}  // namespace

void route_call(HostState& host, BridgeCall call, Reply reply) {
    if (is_native_command(call.name)) {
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
        host.commands.post([&host, call = std::move(call), reply]() mutable {
            try {
                run_native(host, call, reply);
            } catch (const std::exception& e) {
                reply_error(reply, call.name + " failed: " + e.what());
            } catch (...) {
                reply_error(reply, call.name + " failed");
            }
        });
        return;
    }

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
    service_call.args = std::move(call.args);
    service_call.options = std::move(call.options);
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

void hand_to_opener(HostState& host, const std::string& uri) {
    BridgeCall call;
    call.name = "plugin:opener|open_url";
    call.args = nlohmann::json{{"url", uri}};
    call.from_app_page = true;
    call.window_label = window_label(host.window);
    route_call(host, std::move(call), once_answer([](std::string) {}));
}

}  // namespace kalvo::host
