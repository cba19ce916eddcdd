// Desktop notifications through libnotify (org.freedesktop.Notifications).
#pragma once

#include <optional>
#include <string>

namespace kalvo::host {

// Shows one notification under `app_name`. The body is escaped, since
// notification servers read markup in it; the summary is plain text by the
// protocol. Blocks until the server has taken it; an error text on failure.
std::optional<std::string> show_notification(const std::string& app_name, const std::string& title,
                                             const std::string& body);

// The body as the server gets it: markup characters escaped.
std::string escape_markup(const std::string& text);

}  // namespace kalvo::host
