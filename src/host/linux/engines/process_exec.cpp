#include "host/linux/engines/process_exec.hpp"
#include "host/linux/engines/single_instance_gio.hpp"

#include <errno.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

#include "host/platform.hpp"
#include "lib/platform/process.hpp"

namespace kalvo::host {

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

// The program's own executable again, with no arguments (the command line is
// never read).
std::string restart_program() {
    const auto self = platform::running_program_path();
    if (!self) return "could not find the program's own executable: " + self.error;
    // The new run claims the name of the one running copy; the bus must not
    // still count this one as holding it.
    release_single_instance();
    return replace_process(*self, {*self});
}

}  // namespace kalvo::host
