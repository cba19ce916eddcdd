// Desktop notifications of the page ("plugin:notification|..."). Permission
// starts as not granted for every run of the program and becomes granted when
// the page asks for it; notifications are shown off the main thread, in the
// order they were sent.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "host/services/command_table.hpp"
#include "host/services/reply.hpp"
#include "host/services/serial_worker.hpp"
#include "lib/result.hpp"

namespace kalvo::services {

// Shows one notification: title and body as plain text.
using ShowNotification = std::function<Result<void>(const std::string& title, const std::string& body)>;

struct Notifications {
    ShowNotification show;
    std::atomic<bool> granted{false};
    SerialWorker worker;
};

std::shared_ptr<Notifications> make_notifications(ShowNotification show);

// A text of the page as a notification shows it: one plain line. Line
// breaks, tabs and other control characters become spaces, bidirectional
// embeddings, overrides and isolates are dropped (they would reorder the
// rest of the desktop's text), runs of white space become one space, and
// broken UTF-8 becomes U+FFFD.
std::string plain_notification_text(std::string_view text);

using NotificationHandler = void (*)(const std::shared_ptr<Notifications>& service, const nlohmann::json& args,
                                     const Reply& reply);

// The notification group's commands.
std::span<const CommandRow<NotificationHandler>> notification_commands();

// Runs the row of `command`; false when there is none (nothing answered).
bool notification_command(const std::shared_ptr<Notifications>& service, std::string_view command,
                          const nlohmann::json& args, const Reply& reply);

}  // namespace kalvo::services
