/*
 * Uses the error_code forms of std::filesystem, so a refusal by the system comes back as a result
 * instead of an exception, and writes files through a raw descriptor, which allows flags such as
 * O_NOFOLLOW.
 */
#include "lib/platform/files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "lib/platform/os_error.hpp"


namespace kalvo::platform {

Result<void> create_folders(const std::filesystem::path& folder) {
    using R = Result<void>;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return R::fail(os_error_text(error.value()));
    return R::ok();
}

Result<void> write_whole_file(const std::filesystem::path& file, std::string_view bytes, Links links) {
    using R = Result<void>;
    int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
    // This concerns only the last part of the path; links among the parent folders are still
    // followed.
    if (links == Links::refuse) flags |= O_NOFOLLOW;
    int fd = -1;
    do {
        fd = ::open(file.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return R::fail(os_error_text(errno));

    std::size_t done = 0;
    // One write may take fewer bytes than asked, so the next goes on from done. Empty input skips
    // the loop and leaves an empty file.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Closing can change errno, so the code of the failed write is kept first.
            const int code = errno;
            ::close(fd);
            return R::fail(os_error_text(code));
        }
        done += static_cast<std::size_t>(n);
    }
    // A full disk on some file systems shows only when the file is closed.
    if (::close(fd) != 0 && errno != EINTR) return R::fail(os_error_text(errno));
    return R::ok();
}

std::optional<std::filesystem::path> canonical_path(const std::filesystem::path& entry) {
    std::error_code error;
    auto canonical = std::filesystem::canonical(entry, error);
    if (error) return std::nullopt;
    return canonical;
}

}  // namespace kalvo::platform
