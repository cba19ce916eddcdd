/*
 * Creates folders, overwrites whole files and resolves paths through the wide Win32 calls. Paths
 * pass through native_path on their way to the system, so that long ones work as well. Failures
 * come back as the system's error text, except in canonical_path, which gives no value.
 */
#include "lib/platform/files.hpp"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "lib/platform/os_error.hpp"
#include "lib/platform/windows/handle.hpp"
#include "lib/platform/windows/native_path.hpp"

namespace kalvo::platform {
namespace windows {

std::wstring native_path(const std::filesystem::path& path) {
    const std::wstring& text = path.native();
    // Below this length every Windows call takes the path as it is.
    constexpr std::size_t kShortEnough = 240;
    if (text.size() < kShortEnough || text.starts_with(L"\\\\?\\")) return text;
    const DWORD needed = ::GetFullPathNameW(text.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return text;
    std::vector<wchar_t> full(needed);
    const DWORD length = ::GetFullPathNameW(text.c_str(), needed, full.data(), nullptr);
    // The sizing call counts the terminator and this one does not, so success is always below
    // `needed`; otherwise the full path grew between the two calls.
    if (length == 0 || length >= needed) return text;
    std::wstring absolute(full.data(), length);
    // A share loses its two leading backslashes: \\server\docs becomes \\?\UNC\server\docs.
    if (absolute.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + absolute.substr(2);
    return L"\\\\?\\" + absolute;
}

}  // namespace windows

namespace {

using windows::native_path;
using windows::OwnedHandle;

bool is_folder(const std::filesystem::path& path) {
    const DWORD attributes = ::GetFileAttributesW(native_path(path).c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing path would
    // pass as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

Result<void> write_all(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        // WriteFile takes a 32-bit count, so large data goes out in pieces: 2.5 GiB as 1, 1 and
        // 0.5 GiB.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr)) return Result<void>::fail(last_os_error_text());
        bytes.remove_prefix(written);
    }
    return Result<void>::ok();
}

}  // namespace

Result<void> create_folders(const std::filesystem::path& folder) {
    using R = Result<void>;
    if (folder.empty()) return R::ok();
    // The folder itself is tried first, so the parents are visited only when one is missing.
    if (::CreateDirectoryW(native_path(folder).c_str(), nullptr)) return R::ok();
    const DWORD code = ::GetLastError();
    // A plain file of the same name gives this code too, and must stay a failure.
    if (code == ERROR_ALREADY_EXISTS && is_folder(folder)) return R::ok();
    if (code == ERROR_PATH_NOT_FOUND || code == ERROR_FILE_NOT_FOUND) {
        const auto parent = folder.parent_path();
        // Ends the recursion at a root, which is its own parent, or at a single relative name.
        if (parent.empty() || parent == folder) return R::fail(os_error_text(static_cast<int>(code)));
        if (auto made = create_folders(parent); !made) return made;
        if (::CreateDirectoryW(native_path(folder).c_str(), nullptr)) return R::ok();
        const DWORD again = ::GetLastError();
        // Another thread or process may have created the folder in the meantime, which counts as
        // success.
        if (again == ERROR_ALREADY_EXISTS && is_folder(folder)) return R::ok();
        return R::fail(os_error_text(static_cast<int>(again)));
    }
    return R::fail(os_error_text(static_cast<int>(code)));
}

Result<void> write_whole_file(const std::filesystem::path& file, std::string_view bytes, Links links) {
    using R = Result<void>;
    // With Links::refuse the entry itself is opened, so a link shows as one.
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | (links == Links::refuse ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    OwnedHandle handle(::CreateFileW(native_path(file).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                     flags, nullptr));
    if (!handle) return R::fail(last_os_error_text());
    if (links == Links::refuse) {
        BY_HANDLE_FILE_INFORMATION info{};
        if (!::GetFileInformationByHandle(handle.get(), &info)) return R::fail(last_os_error_text());
        // The open handle is examined rather than the path, so what was checked is also what gets
        // written.
        if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
            return R::fail(os_error_text(ERROR_CANT_RESOLVE_FILENAME));
    }
    // OPEN_ALWAYS keeps old contents, so a refused link is left untouched; the new handle stands
    // at offset 0, and this call empties the file.
    if (!::SetEndOfFile(handle.get())) return R::fail(last_os_error_text());
    return write_all(handle.get(), bytes);
}

std::optional<std::filesystem::path> canonical_path(const std::filesystem::path& entry) {
    // No access rights are requested and all sharing is allowed, so files in use can be resolved;
    // FILE_FLAG_BACKUP_SEMANTICS is needed to open folders.
    OwnedHandle handle(::CreateFileW(native_path(entry).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle) return std::nullopt;
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    while (true) {
        const DWORD length = ::GetFinalPathNameByHandleW(handle.get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return std::nullopt;
        if (length < buffer.size()) return std::filesystem::path(std::wstring(buffer.data(), length));
        buffer.resize(length + 1);
    }
}

}  // namespace kalvo::platform
