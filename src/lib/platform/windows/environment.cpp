/*
 * Looks up environment variables through the wide Windows call, and switches standard input and
 * output to binary so that the C runtime leaves line ends alone.
 */
#include "lib/platform/environment.hpp"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <vector>

#include "lib/platform/windows/wide.hpp"

namespace kalvo::platform {

std::optional<std::string> environment_text(const char* name) {
    const std::wstring wide_name = windows::to_wide(name);
    std::vector<wchar_t> buffer(256);
    while (true) {
        ::SetLastError(ERROR_SUCCESS);
        const DWORD length = ::GetEnvironmentVariableW(wide_name.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
        // Zero is returned for an empty variable too; clearing the last error beforehand keeps a
        // stale code from making it look missing.
        if (length == 0) {
            if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::string();
        }
        if (length < buffer.size()) return windows::from_wide_keeping_faults(std::wstring_view(buffer.data(), length));
        // For a too small buffer the length includes the terminator.
        buffer.resize(length);
    }
}

void use_binary_standard_streams() {
    ::_setmode(::_fileno(stdin), _O_BINARY);
    ::_setmode(::_fileno(stdout), _O_BINARY);
}

}  // namespace kalvo::platform
