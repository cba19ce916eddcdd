#include "lib/platform/os_error.hpp"

#include <cerrno>
#include <cstring>

namespace kalvo::platform {

std::string os_error_text(int error_number) {
    char buf[256];
    // The GNU strerror_r gives a pointer that may or may not be `buf`.
    const char* message = strerror_r(error_number, buf, sizeof buf);
    return std::string(message) + " (os error " + std::to_string(error_number) + ")";
}

std::string last_os_error_text() { return os_error_text(errno); }

}  // namespace kalvo::platform
