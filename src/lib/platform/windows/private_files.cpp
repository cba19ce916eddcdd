// Private files on Windows: the per-user folders are readable by their user
// only through the ACLs they inherit; what is checked here is that no link
// (a reparse point) stands in for the folder or the file.
#include "lib/platform/private_files.hpp"

#include <windows.h>

#include "lib/platform/files.hpp"
#include "lib/platform/os_error.hpp"
#include "lib/platform/windows/handle.hpp"
#include "lib/platform/windows/native_path.hpp"

namespace kalvo::platform {
namespace {

using windows::native_path;
using windows::OwnedHandle;

DWORD attributes_of(const std::filesystem::path& path) { return ::GetFileAttributesW(native_path(path).c_str()); }

bool is_link(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Writes `bytes` into a file that must not exist yet; gives the system's
// error code (0 on success).
DWORD write_new(const std::filesystem::path& file, std::string_view bytes) {
    OwnedHandle handle(::CreateFileW(native_path(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle) return ::GetLastError();
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(bytes.size() < (1u << 30) ? bytes.size() : (1u << 30));
        DWORD written = 0;
        if (!::WriteFile(handle.get(), bytes.data(), chunk, &written, nullptr)) {
            const DWORD code = ::GetLastError();
            handle.reset();
            ::DeleteFileW(native_path(file).c_str());
            return code;
        }
        bytes.remove_prefix(written);
    }
    return 0;
}

std::string code_text(DWORD code) { return os_error_text(static_cast<int>(code)); }

}  // namespace

std::optional<PrivateWriteError> replace_private_file(const std::filesystem::path& folder, const std::string& name,
                                                      std::string_view bytes) {
    using Error = PrivateWriteError;
    if (auto error = create_folders(folder.parent_path())) return Error{Error::folder, *error};
    if (!::CreateDirectoryW(native_path(folder).c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
        return Error{Error::folder, last_os_error_text()};
    const DWORD folder_attributes = attributes_of(folder);
    if (folder_attributes == INVALID_FILE_ATTRIBUTES) return Error{Error::folder, last_os_error_text()};
    if (is_link(folder_attributes)) return Error{Error::folder, code_text(ERROR_CANT_RESOLVE_FILENAME)};
    if (!(folder_attributes & FILE_ATTRIBUTE_DIRECTORY)) return Error{Error::folder, code_text(ERROR_DIRECTORY)};

    // The new file gets a name of its own first, then takes the requested one.
    const auto temporary = folder / (".kalvo-" + std::to_string(::GetCurrentProcessId()) + ".part");
    DWORD code = write_new(temporary, bytes);
    if (code == ERROR_FILE_EXISTS) {
        ::DeleteFileW(native_path(temporary).c_str());
        code = write_new(temporary, bytes);
    }
    if (code != 0) return Error{Error::file, code_text(code)};
    const auto target = folder / name;
    if (is_link(attributes_of(target))) {
        ::DeleteFileW(native_path(temporary).c_str());
        return Error{Error::file, code_text(ERROR_CANT_RESOLVE_FILENAME)};
    }
    if (!::MoveFileExW(native_path(temporary).c_str(), native_path(target).c_str(), MOVEFILE_REPLACE_EXISTING)) {
        const DWORD failed = ::GetLastError();
        ::DeleteFileW(native_path(temporary).c_str());
        return Error{Error::file, code_text(failed)};
    }
    return std::nullopt;
}

std::variant<std::filesystem::path, std::string> write_new_file(const std::filesystem::path& folder,
                                                                const std::string& stem, const std::string& extension,
                                                                std::string_view bytes) {
    for (int attempt = 1;; ++attempt) {
        std::string name = stem;
        if (attempt > 1) name.append("-").append(std::to_string(attempt));
        name.append(extension);
        const auto file = folder / name;
        const DWORD code = write_new(file, bytes);
        if (code == 0) return file;
        const DWORD attributes = attributes_of(file);
        const bool taken = attributes != INVALID_FILE_ATTRIBUTES;
        // A folder under the name is no earlier report: that is a failure.
        if (taken && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return code_text(ERROR_ACCESS_DENIED);
        if ((code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) && attempt < 1000) continue;
        return code_text(code);
    }
}

}  // namespace kalvo::platform
