// Private files on Windows: the per-user folders are readable by their user
// only through the ACLs they inherit; what is checked here is that no link
// (a reparse point) stands in for the folder or the file.
#include "lib/platform/private_files.hpp"

#include <windows.h>

#include <cwchar>
#include <mutex>
#include <vector>

#include "lib/platform/files.hpp"
#include "lib/platform/os_error.hpp"
#include "lib/platform/private_walk.hpp"
#include "lib/platform/windows/code_text.hpp"
#include "lib/platform/windows/handle.hpp"
#include "lib/platform/windows/native_path.hpp"

namespace kalvo::platform {
namespace {

using windows::native_path;
using windows::code_text;
using windows::OwnedHandle;

DWORD attributes_of(const std::filesystem::path& path) { return ::GetFileAttributesW(native_path(path).c_str()); }

// INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would count
// as a link.
bool is_link(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Writes `bytes` into a file that must not exist yet; gives the system's
// error code (0 on success).
DWORD write_new(const std::filesystem::path& file, std::string_view bytes, Flush flush = Flush::lazily) {
    // CREATE_NEW makes the existence test and the creation one step, so an existing file is never
    // overwritten. Share mode 0 keeps others from opening the file until the handle closes.
    OwnedHandle handle(::CreateFileW(native_path(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle) return ::GetLastError();
    while (!bytes.empty()) {
        // WriteFile takes a 32-bit count, so the data goes out in pieces of at most 1 GiB: 2.5 GiB
        // is asked for as 1, 1 and 0.5 GiB.
        const DWORD chunk = static_cast<DWORD>(bytes.size() < (1u << 30) ? bytes.size() : (1u << 30));
        DWORD written = 0;
        if (!::WriteFile(handle.get(), bytes.data(), chunk, &written, nullptr)) {
            // The code is saved first because the clean-up calls can change the last error. The
            // handle is closed before the delete, which would fail while the file is open without
            // delete sharing.
            const DWORD code = ::GetLastError();
            handle.reset();
            ::DeleteFileW(native_path(file).c_str());
            return code;
        }
        bytes.remove_prefix(written);
    }
    if (flush == Flush::now && !::FlushFileBuffers(handle.get())) {
        const DWORD code = ::GetLastError();
        handle.reset();
        ::DeleteFileW(native_path(file).c_str());
        return code;
    }
    return 0;
}

// Creates the folders of the walk to `folder` that are missing and checks
// that none of them is a link or not a folder.
Result<void> check_private_walk(const std::filesystem::path& folder) {
    using R = Result<void>;
    // The base is only created here, without a link check. Each name below it is created and
    // checked before the next one is appended, so nothing is made beneath a folder that failed the
    // check.
    const auto [base, names] = private_walk(folder);
    if (auto made = create_folders(base); !made) return made;
    auto at = base;
    for (const auto& name : names) {
        at /= name;
        // ERROR_ALREADY_EXISTS also comes back when a file or a link holds the name, so the
        // attributes are read in either case.
        if (!::CreateDirectoryW(native_path(at).c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
            return R::fail(last_os_error_text());
        const DWORD attributes = attributes_of(at);
        if (attributes == INVALID_FILE_ATTRIBUTES) return R::fail(last_os_error_text());
        // Tested before the folder bit, which a link to a folder carries as well.
        if (is_link(attributes)) return R::fail(code_text(ERROR_CANT_RESOLVE_FILENAME));
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return R::fail(code_text(ERROR_DIRECTORY));
    }
    return R::ok();
}

bool process_runs(DWORD pid) {
    OwnedHandle process(::OpenProcess(SYNCHRONIZE, FALSE, pid));
    // Access denied means that the process exists but may not be opened, so it counts as running.
    if (!process) return ::GetLastError() == ERROR_ACCESS_DENIED;
    // A process object is signalled once the process has ended, so a zero wait that times out
    // means it is still alive.
    return ::WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

}  // namespace

Result<void> make_private_folder(const std::filesystem::path& folder) { return check_private_walk(folder); }

// The bytes are complete under the temporary name before the move, so a failed write leaves the
// old target as it was. An empty result means success; an error tells whether the folder or the
// file was at fault.
std::optional<PrivateWriteError> replace_private_file(const std::filesystem::path& folder, const std::string& name,
                                                      std::string_view bytes, Flush flush) {
    using Error = PrivateWriteError;
    if (auto walk = check_private_walk(folder); !walk) return Error{Error::folder, std::move(walk.error)};

    // The new file gets a name of its own first, then takes the requested
    // one. The name is one per process: writers of other threads wait.
    static std::mutex writing;
    std::lock_guard lock(writing);
    const auto temporary = folder / (".kalvo-" + std::to_string(::GetCurrentProcessId()) + ".part");
    DWORD code = write_new(temporary, bytes, flush);
    // With the lock held no other thread of this process is writing this name, so the file is a
    // leftover, for instance of an ended process that had the same id. It is deleted and the write
    // tried once more; if the delete failed, the second write reports it.
    if (code == ERROR_FILE_EXISTS) {
        ::DeleteFileW(native_path(temporary).c_str());
        code = write_new(temporary, bytes, flush);
    }
    if (code != 0) return Error{Error::file, code_text(code)};
    const auto target = folder / name;
    // A target that does not exist yet passes this test.
    if (is_link(attributes_of(target))) {
        ::DeleteFileW(native_path(temporary).c_str());
        return Error{Error::file, code_text(ERROR_CANT_RESOLVE_FILENAME)};
    }
    // Write-through: the move is on the disk when the call returns.
    const DWORD move = MOVEFILE_REPLACE_EXISTING | (flush == Flush::now ? MOVEFILE_WRITE_THROUGH : 0);
    if (!::MoveFileExW(native_path(temporary).c_str(), native_path(target).c_str(), move)) {
        const DWORD failed = ::GetLastError();
        ::DeleteFileW(native_path(temporary).c_str());
        return Error{Error::file, code_text(failed)};
    }
    return std::nullopt;
}

Result<std::filesystem::path> write_new_file(const std::filesystem::path& folder, const std::string& stem,
                                             const std::string& extension, std::string_view bytes) {
    using R = Result<std::filesystem::path>;
    if (auto walk = check_private_walk(folder); !walk) return R::fail(std::move(walk.error));
    // For the stem "log" and the extension ".txt" the names tried are log.txt, log-2.txt,
    // log-3.txt and so on up to log-1000.txt. Only a name that is already taken leads to the next
    // one; another error, or the thousandth taken name, ends the search.
    for (int attempt = 1;; ++attempt) {
        std::string name = stem;
        if (attempt > 1) name.append("-").append(std::to_string(attempt));
        name.append(extension);
        const auto file = folder / name;
        const DWORD code = write_new(file, bytes);
        if (code == 0) return R::ok(file);
        const DWORD attributes = attributes_of(file);
        const bool taken = attributes != INVALID_FILE_ATTRIBUTES;
        // A folder under the name is no earlier report: that is a failure.
        if (taken && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return R::fail(code_text(ERROR_ACCESS_DENIED));
        if ((code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) && attempt < 1000) continue;
        return R::fail(code_text(code));
    }
}

std::optional<std::string> read_private_file(const std::filesystem::path& folder, const std::string& name,
                                             std::size_t max_bytes) {
    if (!check_private_walk(folder)) return std::nullopt;
    const auto file = folder / name;
    // The flag opens a link itself instead of its target, so that the attribute test below can see
    // it. Attributes and size are then asked of the open handle, and so belong to the very file
    // that is read.
    OwnedHandle handle(::CreateFileW(native_path(file).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle.get(), &info)) return std::nullopt;
    if (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
    const unsigned long long size = (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size > max_bytes) return std::nullopt;
    std::string contents(static_cast<std::size_t>(size), '\0');
    std::size_t done = 0;
    while (done < contents.size()) {
        DWORD got = 0;
        if (!::ReadFile(handle.get(), contents.data() + done, static_cast<DWORD>(contents.size() - done), &got, nullptr))
            return std::nullopt;
        // No bytes means that the file ended early; the resize below cuts off the part of the
        // string that was not filled.
        if (got == 0) break;
        done += got;
    }
    contents.resize(done);
    return contents;
}

void remove_leftover_parts(const std::filesystem::path& folder) {
    if (is_link(attributes_of(folder))) return;
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(native_path(folder / L".kalvo-*.part").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    // Names are only collected while the search is open and deleted after it has closed, so the
    // folder does not change under it.
    std::vector<std::wstring> leftovers;
    do {
        const std::wstring name = found.cFileName;
        const std::wstring prefix = L".kalvo-", suffix = L".part";
        // The star also matches nothing, as in ".kalvo-.part". From ".kalvo-1234.part", 16
        // characters less 7 and 5, the four digits "1234" remain.
        if (name.size() <= prefix.size() + suffix.size()) continue;
        const std::wstring digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        // The largest process id, 4294967295, has ten digits; the bound also keeps the conversion
        // from overflowing.
        if (digits.size() > 10 || digits.find_first_not_of(L"0123456789") != std::wstring::npos) continue;
        const unsigned long long pid = std::wcstoull(digits.c_str(), nullptr, 10);
        if (pid > 0xffffffffULL || found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        // This process's own part is spared because another thread may be writing it right now.
        if (pid != ::GetCurrentProcessId() && !process_runs(static_cast<DWORD>(pid))) leftovers.push_back(name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    for (const auto& name : leftovers) ::DeleteFileW(native_path(folder / name).c_str());
}

}  // namespace kalvo::platform
