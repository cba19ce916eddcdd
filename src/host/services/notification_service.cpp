#include "host/services/notification_service.hpp"

#include <vector>

#include "lib/text/utf8.hpp"

namespace kalvo::services {
namespace {

struct Message {
    std::string title;
    std::string body;
};

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029; }

bool is_bidi_control(char32_t c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

// {title, body} directly or under "options", as the page's bindings send it.
std::optional<Message> read_message(const nlohmann::json& args) {
    const nlohmann::json& source = args.is_object() && args.contains("options") ? args["options"] : args;
    if (!source.is_object() || !source.contains("title") || !source["title"].is_string()) return std::nullopt;
    Message message{plain_notification_text(source["title"].get<std::string>()), ""};
    if (source.contains("body") && source["body"].is_string())
        message.body = plain_notification_text(source["body"].get<std::string>());
    return message;
}

void send(const std::shared_ptr<Notifications>& service, std::vector<Message> messages, const Reply& reply) {
    service->worker.post([service, messages = std::move(messages), reply] {
        for (const auto& message : messages) {
            if (auto error = service->show(message.title, message.body)) return reply_error(reply, *error);
        }
        reply_ok(reply, nullptr);
    });
}

}  // namespace

std::string plain_notification_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool space_pending = false;
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = next_utf8_char(text, pos);
        if (is_bidi_control(c)) continue;
        if (is_control(c) || is_unicode_space(c)) {
            space_pending = !out.empty();
            continue;
        }
        if (space_pending) out += ' ';
        space_pending = false;
        append_utf8(out, c);
    }
    return out;
}

std::shared_ptr<Notifications> make_notifications(ShowNotification show) {
    auto service = std::make_shared<Notifications>();
    service->show = std::move(show);
    return service;
}

bool notification_command(const std::shared_ptr<Notifications>& service, std::string_view command,
                          const nlohmann::json& args, const Reply& reply) {
    const auto state = [&] { return service->granted ? "granted" : "default"; };
    if (command == "is_permission_granted") {
        reply_ok(reply, service->granted.load());
    } else if (command == "request_permission") {
        service->granted = true;
        reply_ok(reply, "granted");
    } else if (command == "permission_state") {
        reply_ok(reply, state());
    } else if (command == "check_permissions") {
        reply_ok(reply, {{"display", service->granted ? "granted" : "prompt"}});
    } else if (command == "notify" || command == "show") {
        auto message = read_message(args);
        if (!message) {
            reply_error(reply, "a notification needs a title");
        } else {
            send(service, {*message}, reply);
        }
    } else if (command == "batch") {
        std::vector<Message> messages;
        const auto list = args.is_object() && args.contains("notifications") ? args["notifications"] : nlohmann::json();
        if (!list.is_array()) {
            reply_error(reply, "batch needs a list of notifications");
            return true;
        }
        for (const auto& item : list) {
            auto message = read_message(item);
            if (!message) {
                reply_error(reply, "a notification needs a title");
                return true;
            }
            messages.push_back(*message);
        }
        send(service, std::move(messages), reply);
    } else if (command == "get_pending" || command == "get_active" || command == "list_channels") {
        reply_ok(reply, nlohmann::json::array());
    } else if (command == "register_action_types" || command == "register_listener" || command == "cancel" ||
               command == "remove_active" || command == "delete_channel" || command == "create_channel") {
        // Actions, channels and scheduled notifications have no counterpart
        // on this desktop: accepted and ignored.
        reply_ok(reply, nullptr);
    } else {
        return false;
    }
    return true;
}

}  // namespace kalvo::services
