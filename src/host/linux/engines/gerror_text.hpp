// The text of a GLib error, as the services report it.
#pragma once

#include <glib.h>

#include <string>

namespace kalvo::host {

// The error's message, or `fallback` when there is no error or no message.
inline std::string gerror_text(const GError* error, const char* fallback) {
    return error != nullptr && error->message != nullptr ? error->message : fallback;
}

}  // namespace kalvo::host
