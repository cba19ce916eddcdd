// Desktop notifications through libnotify (org.freedesktop.Notifications).
#pragma once

#include <string>

#include "lib/result.hpp"

namespace kalvo::host {

// Shows one notification under `app_name`. The body is escaped, since
// notification servers read markup in it; the summary is plain text by the
// protocol. Blocks until the server has taken it.
Result<void> show_notification(const std::string& app_name, const std::string& title, const std::string& body);

// The body as the server gets it: markup characters escaped.
std::string escape_markup(const std::string& text);

}  // namespace kalvo::host
