/*
 * Writes and reads files in folders closed to group and others, working on names relative to an
 * open folder descriptor. Writers and the reader first go through open_private_folder, which
 * creates, checks and tightens the folders on the way down. A replacement is written to a part
 * file named after the process id and then renamed into place. A process that dies in between
 * leaves its part behind, and remove_leftover_parts deletes such files once their process is gone.
 */
#include "lib/platform/private_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

#include "lib/platform/files.hpp"
#include "lib/platform/os_error.hpp"
#include "lib/platform/private_walk.hpp"

namespace kalvo::platform {
namespace {

// Owns one descriptor.
struct Descriptor {
    int fd = -1;
    explicit Descriptor(int value) : fd(value) {}
    Descriptor(Descriptor&& other) noexcept : fd(other.release()) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    // Gives the descriptor away and leaves -1, so the destructor of the emptied object closes
    // nothing.
    int release() { return std::exchange(fd, -1); }
};

// Opens name relative to the folder behind dir, so a folder renamed or swapped meanwhile does not
// change where the name is looked up.
int open_retrying(int dir, const char* name, int flags, mode_t mode) {
    int fd = -1;
    do {
        fd = ::openat(dir, name, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

Result<void> write_all(int fd, std::string_view bytes) {
    // A write may be short; done counts what the system has taken so far.
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Result<void>::fail(os_error_text(errno));
        }
        done += static_cast<std::size_t>(n);
    }
    return Result<void>::ok();
}

// Writes and closes `fd`; a full disk on some file systems shows only at close
// (or at the flush).
Result<void> write_and_close(int fd, std::string_view bytes, Flush flush = Flush::lazily) {
    auto written = write_all(fd, bytes);
    if (written && flush == Flush::now && ::fsync(fd) != 0) written = Result<void>::fail(os_error_text(errno));
    // The descriptor is closed on failure too, and an earlier write or flush error is the one
    // reported. EINTR from close is no failure, since Linux has released the descriptor by then;
    // closing again could hit a number already reused.
    const int closed = ::close(fd);
    if (!written) return written;
    if (closed != 0 && errno != EINTR) return Result<void>::fail(os_error_text(errno));
    return Result<void>::ok();
}

// part_name builds names from these two and remove_leftover_parts recognises them by the same two,
// so process id 4321 gives .kalvo-4321.part in both places.
constexpr const char* kPartPrefix = ".kalvo-";
constexpr const char* kPartSuffix = ".part";

std::string part_name(long pid) { return kPartPrefix + std::to_string(pid) + kPartSuffix; }

// The system's text for a failure to open `name` in `dir` as a folder; a
// link in the folder's place shows as "not a folder": say what it is.
std::string folder_open_error(int dir, const std::string& name, int code) {
    struct stat link {};
    const bool is_link = ::fstatat(dir, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode);
    return os_error_text(is_link ? ELOOP : code);
}

// What stands under a name where a folder was expected, for the refusal.
const char* kind_of(mode_t mode) {
    if (S_ISREG(mode)) return "a file";
    if (S_ISLNK(mode)) return "a link";
    if (S_ISFIFO(mode)) return "a pipe";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "something other than a folder";
}

// A descriptor of `folder` made private (see make_private_folder).
Result<Descriptor> open_private_folder(const std::filesystem::path& folder) {
    using R = Result<Descriptor>;
    // The base is created and opened by its path, links included; the names after it are entered
    // one at a time, each from its parent's descriptor and without following a link.
    const auto [base, names] = private_walk(folder);
    if (auto made = create_folders(base); !made) return R::fail(std::move(made.error));
    Descriptor dir(open_retrying(AT_FDCWD, base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
    if (dir.fd < 0) return R::fail(os_error_text(errno));
    auto shown = base;
    for (const auto& name : names) {
        shown /= name;
        // EEXIST is accepted here because the open and the checks below decide whether what stands
        // there will do.
        if (::mkdirat(dir.fd, name.c_str(), 0700) != 0 && errno != EEXIST) return R::fail(os_error_text(errno));
        Descriptor next(open_retrying(dir.fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0));
        if (next.fd < 0) return R::fail(folder_open_error(dir.fd, name, errno));
        struct stat info {};
        // The checks ask the open descriptor, not the name, so they hold for the very folder that
        // is used from here on.
        if (::fstat(next.fd, &info) != 0) return R::fail(os_error_text(errno));
        if (!S_ISDIR(info.st_mode)) return R::fail(shown.string() + " is " + kind_of(info.st_mode) + ", not a folder");
        if (info.st_uid != ::getuid()) return R::fail("the folder " + shown.string() + " belongs to another user");
        // Only group and other bits matter: 0755 & 0077 leaves 0055, so the folder is set to 0700,
        // while a 0700 folder is left as it is.
        if ((info.st_mode & 0077) != 0 && ::fchmod(next.fd, 0700) != 0) return R::fail(os_error_text(errno));
        // The swap moves the parent into next, whose destructor closes it at the end of this
        // round; dir now holds the deeper folder.
        std::swap(dir.fd, next.fd);
    }
    return R::ok(std::move(dir));
}

bool process_runs(long pid) {
    // Zero and negative numbers mean process groups to kill, and a larger number would not fit
    // pid_t.
    if (pid <= 0 || pid > 0x7fffffff) return false;
    // Signal 0 delivers nothing and only tests for existence. EPERM means that the process exists
    // but may not be signalled, so it counts as running.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

Result<void> make_private_folder(const std::filesystem::path& folder) {
    using R = Result<void>;
    auto dir = open_private_folder(folder);
    if (!dir) return R::fail(std::move(dir.error));
    return R::ok();
}

// Gives no value on success. Until the rename the old file stays untouched under its name, so a
// reader opening that name gets the old contents or the new, not a half-written mix. Failures up
// to and including the rename remove the part file again.
std::optional<PrivateWriteError> replace_private_file(const std::filesystem::path& folder, const std::string& name,
                                                      std::string_view bytes, Flush flush) {
    using Error = PrivateWriteError;
    auto opened = open_private_folder(folder);
    if (!opened) return Error{Error::folder, std::move(opened.error)};
    const Descriptor& dir = *opened;

    // The new file gets a name of its own first, then takes the requested
    // one. The name is one per process: writers of other threads wait.
    static std::mutex writing;
    // Held until the function returns, because the shared part name is in use until the rename.
    std::lock_guard lock(writing);
    const std::string temporary = part_name(::getpid());
    int fd = open_retrying(dir.fd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // With other threads locked out, a part under this process id is taken for a leftover of an
    // earlier process that had the same id. It is removed and the creation tried once more, still
    // with O_EXCL.
    if (fd < 0 && errno == EEXIST) {
        ::unlinkat(dir.fd, temporary.c_str(), 0);
        fd = open_retrying(dir.fd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }
    if (fd < 0) return Error{Error::file, os_error_text(errno)};
    // The contents are written, and flushed when asked, before the rename, so the requested name
    // does not point to data that is still missing.
    if (auto written = write_and_close(fd, bytes, flush); !written) {
        ::unlinkat(dir.fd, temporary.c_str(), 0);
        return Error{Error::file, std::move(written.error)};
    }
    // A symbolic link under the name is refused, as every write of the
    // program refuses one; a hard link or a file is simply replaced.
    struct stat existing {};
    // A failing fstatat, as when the name does not exist yet, is no obstacle; the rename goes
    // ahead.
    if (::fstatat(dir.fd, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(existing.st_mode)) {
        ::unlinkat(dir.fd, temporary.c_str(), 0);
        return Error{Error::file, os_error_text(ELOOP)};
    }
    if (::renameat(dir.fd, temporary.c_str(), dir.fd, name.c_str()) != 0) {
        const int code = errno;
        ::unlinkat(dir.fd, temporary.c_str(), 0);
        return Error{Error::file, os_error_text(code)};
    }
    // The new name is the folder's: it lasts once the folder is flushed too.
    if (flush == Flush::now && ::fsync(dir.fd) != 0) return Error{Error::file, os_error_text(errno)};
    return std::nullopt;
}

// Picks the first free name: stem "a" with extension ".txt" tries a.txt, then a-2.txt, a-3.txt and
// so on up to a-1000.txt, after which EEXIST is returned as the error.
Result<std::filesystem::path> write_new_file(const std::filesystem::path& folder, const std::string& stem,
                                             const std::string& extension, std::string_view bytes) {
    using R = Result<std::filesystem::path>;
    auto opened = open_private_folder(folder);
    if (!opened) return R::fail(std::move(opened.error));
    const Descriptor& dir = *opened;
    for (int attempt = 1;; ++attempt) {
        const std::string name = stem + (attempt == 1 ? "" : "-" + std::to_string(attempt)) + extension;
        // O_EXCL makes finding a free name and claiming it a single step, so two writers cannot
        // end up with the same file.
        const int fd = open_retrying(dir.fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST && attempt < 1000) {
            // A folder under the name is no earlier report: that is a failure.
            struct stat existing {};
            if (::fstatat(dir.fd, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(existing.st_mode))
                return R::fail(os_error_text(EISDIR));
            continue;
        }
        if (fd < 0) return R::fail(os_error_text(errno));
        if (auto written = write_and_close(fd, bytes); !written) return R::fail(std::move(written.error));
        return R::ok(folder / name);
    }
}

// Every failure gives no value, whether the file is absent, too large or unreadable. Since it goes
// through open_private_folder, a read also creates the folder when it is missing.
std::optional<std::string> read_private_file(const std::filesystem::path& folder, const std::string& name,
                                             std::size_t max_bytes) {
    auto opened = open_private_folder(folder);
    if (!opened) return std::nullopt;
    const Descriptor& dir = *opened;
    // Without O_NONBLOCK, opening a pipe under this name would wait for a writer; this way the
    // open returns and the check for a regular file turns it down.
    Descriptor file(open_retrying(dir.fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0));
    if (file.fd < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid() ||
        static_cast<std::size_t>(info.st_size) > max_bytes)
        return std::nullopt;
    std::string contents;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(file.fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) return contents;
        // The size is tested again while reading, because the file may have grown since fstat.
        if (contents.size() + static_cast<std::size_t>(got) > max_bytes) return std::nullopt;
        contents.append(buffer, static_cast<std::size_t>(got));
    }
}

// Best effort: it creates no folder and reports no error.
void remove_leftover_parts(const std::filesystem::path& folder) {
    const int fd = open_retrying(AT_FDCWD, folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd < 0) return;
    // On success the listing owns fd and closedir closes it; only when fdopendir fails must it be
    // closed by hand.
    DIR* listing = ::fdopendir(fd);
    if (listing == nullptr) {
        ::close(fd);
        return;
    }
    const std::string prefix = kPartPrefix, suffix = kPartSuffix;
    // Names are gathered first and removed afterwards, so the folder does not change while readdir
    // walks through it.
    std::vector<std::string> leftovers;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name.size() <= prefix.size() + suffix.size() || name.rfind(prefix, 0) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        // Ten digits hold the largest id that process_runs accepts, 2147483647. Names with a
        // longer or non-numeric middle are left alone.
        if (digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const long pid = std::strtol(digits.c_str(), nullptr, 10);
        // This process's own part is spared, as another thread may be writing it right now.
        if (pid != ::getpid() && !process_runs(pid)) leftovers.push_back(name);
    }
    for (const auto& name : leftovers) ::unlinkat(::dirfd(listing), name.c_str(), 0);
    ::closedir(listing);
}

}  // namespace kalvo::platform
