// The system's error text: the operating system's message for an error
// number followed by " (os error N)", e.g. "No such file or directory (os
// error 2)". Every native failure that carries a system error uses it.
#pragma once

#include <string>

namespace kalvo::platform {

std::string os_error_text(int error_number);

// The text for the calling thread's last error (errno here).
std::string last_os_error_text();

}  // namespace kalvo::platform
