// The application folder on Windows: the per-user local application-data
// known folder joined with the application identifier.
#include "lib/platform/folders.hpp"

#include <shlobj.h>
#include <windows.h>

#include <vector>

#include "lib/platform/windows/wide.hpp"

namespace kalvo::platform {

// Grows the buffer until the path fits; when the system call fails, a fixed folder stands in, so
// callers get a path either way.
std::filesystem::path temporary_folder() {
    std::vector<wchar_t> buffer(MAX_PATH + 2);
    while (true) {
        const DWORD length = ::GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length == 0) return std::filesystem::path(L"C:\\Windows\\Temp\\");
        // On success the length leaves out the terminator, so it is below the buffer size; a
        // larger value is the size needed.
        if (length < buffer.size()) return std::filesystem::path(std::wstring(buffer.data(), length));
        buffer.resize(length + 1);
    }
}

// Without the known folder this gives the temporary folder itself, with no identifier appended;
// private_walk detects that case by comparing the two paths.
std::filesystem::path application_folder() {
    PWSTR known = nullptr;
    const HRESULT result = ::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known);
    std::filesystem::path folder;
    if (SUCCEEDED(result) && known != nullptr && *known != L'\0') folder = std::filesystem::path(known) / kApplicationId;
    ::CoTaskMemFree(known);  // also when the call failed
    if (folder.empty()) return temporary_folder();
    return folder;
}

std::string path_text(const std::filesystem::path& path) { return windows::from_wide(path.native()); }

std::filesystem::path path_from_text(std::string_view text) { return std::filesystem::path(windows::to_wide(text)); }

}  // namespace kalvo::platform
