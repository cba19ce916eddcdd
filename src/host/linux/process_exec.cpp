#include "host/linux/process_exec.hpp"

#include <errno.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

namespace kalvo::linux_host {

std::string replace_process(const std::string& program, const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // Descriptors the libraries left inheritable (sockets of the web view,
    // the display, transfers) must not leak into the new program.
    if (::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        for (int fd = 3; fd < 65536; ++fd) {
            const int flags = ::fcntl(fd, F_GETFD);
            if (flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
        }
    }
    ::execv(program.c_str(), args.data());
    return std::string("could not restart the program: ") + std::strerror(errno);
}

std::string restart_self() {
    std::error_code failure;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", failure);
    if (failure) return "could not find the program's own executable: " + failure.message();
    // After an update replaced the file, the link names the old one as
    // deleted; the new file at the same place is the one to run.
    std::string path = self.string();
    constexpr std::string_view deleted = " (deleted)";
    if (path.size() > deleted.size() && path.ends_with(deleted)) path.resize(path.size() - deleted.size());
    return replace_process(path, {path});
}

}  // namespace kalvo::linux_host
