// The system's text for a Windows error code (GetLastError's).
#pragma once

#include <windows.h>

#include <string>

#include "lib/platform/os_error.hpp"

namespace kalvo::platform::windows {

inline std::string code_text(DWORD code) { return os_error_text(static_cast<int>(code)); }

}  // namespace kalvo::platform::windows
