#include "lib/platform/os_error.hpp"

#include <windows.h>

#include "lib/platform/windows/wide.hpp"

namespace kalvo::platform {

std::string os_error_text(int error_number) {
    const auto code = static_cast<DWORD>(error_number);
    wchar_t buffer[2048];
    DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                    buffer, sizeof buffer / sizeof buffer[0], nullptr);
    std::string message;
    if (length == 0) {
        message = "OS Error " + std::to_string(code) + " (FormatMessageW() returned error " +
                  std::to_string(::GetLastError()) + ")";
    } else {
        // The system's messages end in a line break.
        while (length > 0 && (buffer[length - 1] == L'\n' || buffer[length - 1] == L'\r')) --length;
        message = windows::from_wide(std::wstring_view(buffer, length));
    }
    return message + " (os error " + std::to_string(error_number) + ")";
}

// Reads the calling thread's last error, so it must come right after the failed call, before
// another one changes it.
std::string last_os_error_text() { return os_error_text(static_cast<int>(::GetLastError())); }

}  // namespace kalvo::platform
