#include "lib/platform/private_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "lib/platform/files.hpp"
#include "lib/platform/os_error.hpp"

namespace kalvo::platform {
namespace {

// Owns one descriptor.
struct Descriptor {
    int fd = -1;
    explicit Descriptor(int value) : fd(value) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

int open_retrying(int dir, const char* name, int flags, mode_t mode) {
    int fd = -1;
    do {
        fd = ::openat(dir, name, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

std::optional<std::string> write_all(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return os_error_text(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    return std::nullopt;
}

// Writes and closes `fd`; a full disk on some file systems shows only at close.
std::optional<std::string> write_and_close(int fd, std::string_view bytes) {
    auto error = write_all(fd, bytes);
    const int closed = ::close(fd);
    if (error) return error;
    if (closed != 0 && errno != EINTR) return os_error_text(errno);
    return std::nullopt;
}

}  // namespace

std::optional<PrivateWriteError> replace_private_file(const std::filesystem::path& folder, const std::string& name,
                                                      std::string_view bytes) {
    using Error = PrivateWriteError;
    if (auto error = create_folders(folder.parent_path())) return Error{Error::folder, *error};
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return Error{Error::folder, os_error_text(errno)};
    Descriptor dir(open_retrying(AT_FDCWD, folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0));
    if (dir.fd < 0) {
        const int code = errno;
        // A link in the folder's place shows as "not a folder"; say what it is.
        struct stat link {};
        const bool is_link = ::lstat(folder.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
        return Error{Error::folder, os_error_text(is_link ? ELOOP : code)};
    }
    struct stat info {};
    if (::fstat(dir.fd, &info) != 0) return Error{Error::folder, os_error_text(errno)};
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return Error{Error::folder, "the folder " + folder.string() + " belongs to another user"};

    // The new file gets a name of its own first, then takes the requested one.
    const std::string temporary = ".kalvo-" + std::to_string(::getpid()) + ".part";
    int fd = open_retrying(dir.fd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) {
        ::unlinkat(dir.fd, temporary.c_str(), 0);
        fd = open_retrying(dir.fd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }
    if (fd < 0) return Error{Error::file, os_error_text(errno)};
    if (auto error = write_and_close(fd, bytes)) {
        ::unlinkat(dir.fd, temporary.c_str(), 0);
        return Error{Error::file, *error};
    }
    // A symbolic link under the name is refused, as every write of the
    // program refuses one; a hard link or a file is simply replaced.
    struct stat existing {};
    if (::fstatat(dir.fd, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(existing.st_mode)) {
        ::unlinkat(dir.fd, temporary.c_str(), 0);
        return Error{Error::file, os_error_text(ELOOP)};
    }
    if (::renameat(dir.fd, temporary.c_str(), dir.fd, name.c_str()) != 0) {
        const int code = errno;
        ::unlinkat(dir.fd, temporary.c_str(), 0);
        return Error{Error::file, os_error_text(code)};
    }
    return std::nullopt;
}

std::variant<std::filesystem::path, std::string> write_new_file(const std::filesystem::path& folder,
                                                                const std::string& stem, const std::string& extension,
                                                                std::string_view bytes) {
    for (int attempt = 1;; ++attempt) {
        const auto file = folder / (stem + (attempt == 1 ? "" : "-" + std::to_string(attempt)) + extension);
        const int fd = open_retrying(AT_FDCWD, file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST && attempt < 1000) {
            // A folder under the name is no earlier report: that is a failure.
            struct stat existing {};
            if (::lstat(file.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) return os_error_text(EISDIR);
            continue;
        }
        if (fd < 0) return os_error_text(errno);
        if (auto error = write_and_close(fd, bytes)) return *error;
        return file;
    }
}

}  // namespace kalvo::platform
