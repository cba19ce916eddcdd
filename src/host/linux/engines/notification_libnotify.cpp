/*
 * Shows desktop notifications through libnotify, starting the library on first use. Each call
 * escapes the body, builds a notification, shows it and turns a failure into a Result.
 */
#include "host/linux/engines/notification_libnotify.hpp"

#include <libnotify/notify.h>

#include <memory>
#include <mutex>

#include "host/linux/engines/gerror_text.hpp"
#include "host/platform.hpp"

namespace kalvo::host {

// Notification servers may read the body as markup: "a & b" becomes "a &amp; b" and is shown as
// written.
std::string escape_markup(const std::string& text) {
    g_autofree gchar* escaped = g_markup_escape_text(text.c_str(), static_cast<gssize>(text.size()));
    return escaped != nullptr ? escaped : "";
}

Result<void> show_notification(const std::string& app_name, const std::string& title, const std::string& body) {
    // One lock for the process, so two threads cannot both find the library not started.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    // The name counts only in the call that starts the library; later calls keep the first one.
    if (!notify_is_initted() && !notify_init(app_name.c_str()))
        return Result<void>::fail("desktop notifications are not available");
    const std::string escaped = escape_markup(body);
    // libnotify declares no g_autoptr cleanup of its own.
    const std::unique_ptr<NotifyNotification, decltype(&g_object_unref)> notification(
        notify_notification_new(title.c_str(), escaped.empty() ? nullptr : escaped.c_str(), nullptr), &g_object_unref);
    g_autoptr(GError) error = nullptr;
    if (notify_notification_show(notification.get(), &error)) return Result<void>::ok();
    return Result<void>::fail(gerror_text(error, "the notification was not shown"));
}

Result<void> show_notification(const std::string& title, const std::string& body) {
    return show_notification("Kalvo", title, body);
}

}  // namespace kalvo::host
