/*
 * Shows one desktop notification per call through libnotify, which is set up on first use; no
 * value means it was shown, a text says why not.
 */
#include "host/linux/notification_libnotify.hpp"

#include <libnotify/notify.h>

#include <mutex>

namespace kalvo::linux_host {

std::string escape_markup(const std::string& text) {
    gchar* escaped = g_markup_escape_text(text.c_str(), static_cast<gssize>(text.size()));
    std::string result = escaped != nullptr ? escaped : "";
    g_free(escaped);
    return result;
}

std::optional<std::string> show_notification(const std::string& app_name, const std::string& title,
                                             const std::string& body) {
    static std::mutex mutex;
    // Held for the whole call, so two threads cannot both find libnotify uninitialised, and
    // notifications go out one at a time.
    std::lock_guard lock(mutex);
    if (!notify_is_initted() && !notify_init(app_name.c_str())) return "desktop notifications are not available";
    // Notification servers may read the body as markup, so its special characters are escaped; the
    // title goes as it is.
    const std::string escaped = escape_markup(body);
    NotifyNotification* notification =
        notify_notification_new(title.c_str(), escaped.empty() ? nullptr : escaped.c_str(), nullptr);
    GError* error = nullptr;
    const gboolean shown = notify_notification_show(notification, &error);
    g_object_unref(notification);
    if (shown) return std::nullopt;
    std::string text = error != nullptr && error->message != nullptr ? error->message : "the notification was not shown";
    if (error != nullptr) g_error_free(error);
    return text;
}

}  // namespace kalvo::linux_host
