/*
 * Answers the page's notification commands by looking them up in one table. Permission commands
 * read or set the shared granted flag and reply at once, while commands that show something first
 * turn the arguments into plain-text messages and then post them to the service's worker, which
 * replies when they are done. Malformed arguments are refused before anything is posted.
 */
#include "host/services/notification_service.hpp"

#include <vector>

#include "lib/text/utf8.hpp"

namespace kalvo::services {
namespace {

struct Message {
    std::string title;
    std::string body;
};

// Covers the C0 and C1 controls, DEL, and the Unicode line and paragraph separators, which would
// also break a line.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029; }

bool is_bidi_control(char32_t c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

// {title, body} directly or under "options", as the page's bindings send it.
std::optional<Message> read_message(const nlohmann::json& args) {
    // The key is tested first because indexing a const JSON object by a missing key is undefined.
    // When "options" is present, a title beside it is ignored.
    const nlohmann::json& source = args.is_object() && args.contains("options") ? args["options"] : args;
    if (!source.is_object() || !source.contains("title") || !source["title"].is_string()) return std::nullopt;
    Message message{plain_notification_text(source["title"].get<std::string>()), ""};
    // A body that is missing or not a string leaves the message without one, whereas a bad title
    // refuses it.
    if (source.contains("body") && source["body"].is_string())
        message.body = plain_notification_text(source["body"].get<std::string>());
    return message;
}

// The whole list is one task with one reply. The first failure ends it: if b fails in a, b, c,
// then a has been shown, c is not, and the reply carries b's error. The task holds its own
// reference to the service and its own messages, so it needs nothing from the caller's frame.
void send(const std::shared_ptr<Notifications>& service, std::vector<Message> messages, const Reply& reply) {
    service->worker.post([service, messages = std::move(messages), reply] {
        for (const auto& message : messages) {
            if (auto shown = service->show(message.title, message.body); !shown) return reply_error(reply, shown.error);
        }
        reply_ok(reply, nullptr);
    });
}

using NotificationsRef = std::shared_ptr<Notifications>;

void notify_one(const NotificationsRef& service, const nlohmann::json& args, const Reply& reply) {
    auto message = read_message(args);
    if (!message) return reply_error(reply, "a notification needs a title");
    send(service, {*message}, reply);
}

void notify_batch(const NotificationsRef& service, const nlohmann::json& args, const Reply& reply) {
    std::vector<Message> messages;
    // A missing list becomes a JSON null, which the array test refuses; an empty list passes and
    // is answered with success.
    const auto list = args.is_object() && args.contains("notifications") ? args["notifications"] : nlohmann::json();
    if (!list.is_array()) return reply_error(reply, "batch needs a list of notifications");
    // Every item is read before anything is sent, so one bad item refuses the whole batch with
    // nothing shown.
    for (const auto& item : list) {
        auto message = read_message(item);
        if (!message) return reply_error(reply, "a notification needs a title");
        messages.push_back(*message);
    }
    send(service, std::move(messages), reply);
}

void nothing_pending(const NotificationsRef&, const nlohmann::json&, const Reply& reply) {
    reply_ok(reply, nlohmann::json::array());
}

// Actions, channels and scheduled notifications have no counterpart on this
// desktop: accepted and ignored.
void accepted(const NotificationsRef&, const nlohmann::json&, const Reply& reply) { reply_ok(reply, nullptr); }

// Handlers are plain function pointers, so a lambda in this table cannot capture; state comes
// through the service argument.
const CommandRow<NotificationHandler> kNotificationCommands[] = {
    {"is_permission_granted",
     [](const NotificationsRef& service, const nlohmann::json&, const Reply& reply) {
         reply_ok(reply, service->granted.load());
     }},
    {"request_permission",
     [](const NotificationsRef& service, const nlohmann::json&, const Reply& reply) {
         service->granted = true;
         reply_ok(reply, "granted");
     }},
    {"permission_state",
     [](const NotificationsRef& service, const nlohmann::json&, const Reply& reply) {
         // The ungranted state has two names: "default" here, "prompt" in check_permissions. Keep
         // them apart, as the page receives these words.
         reply_ok(reply, service->granted ? "granted" : "default");
     }},
    {"check_permissions",
     [](const NotificationsRef& service, const nlohmann::json&, const Reply& reply) {
         reply_ok(reply, {{"display", service->granted ? "granted" : "prompt"}});
     }},
    {"notify", notify_one},
    {"show", notify_one},
    {"batch", notify_batch},
    {"get_pending", nothing_pending},
    {"get_active", nothing_pending},
    {"list_channels", nothing_pending},
    {"register_action_types", accepted},
    {"register_listener", accepted},
    {"cancel", accepted},
    {"remove_active", accepted},
    {"delete_channel", accepted},
    {"create_channel", accepted},
};

}  // namespace

std::span<const CommandRow<NotificationHandler>> notification_commands() { return kNotificationCommands; }

// A space is only remembered when met and written before the next visible character, so runs
// collapse and none is left at either end: " a\t\n b " becomes "a b". next_utf8_char moves pos
// forward, which is why the loop has no step of its own.
std::string plain_notification_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool space_pending = false;
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = next_utf8_char(text, pos);
        // Dropped without touching the pending space, so a control between two letters does not
        // split the word.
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

// True means the command was found, not that it succeeded; the reply to a shown notification comes
// from the worker's task. On false the caller still owes the page an answer.
bool notification_command(const std::shared_ptr<Notifications>& service, std::string_view command,
                          const nlohmann::json& args, const Reply& reply) {
    const auto* row = find_command(notification_commands(), command);
    if (row) row->run(service, args, reply);
    return row != nullptr;
}

}  // namespace kalvo::services
