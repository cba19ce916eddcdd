#include "lib/platform/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <cerrno>
#include <thread>

#include "lib/platform/os_error.hpp"

extern char** environ;

namespace kalvo::platform {
namespace {

// Milliseconds left until `deadline` for poll(): -1 for no deadline.
int poll_timeout(Deadline deadline) {
    if (deadline == Deadline::max()) return -1;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

int exit_code_of(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Writing to a pipe whose reader is gone raises SIGPIPE, which would end
// the whole program; the writing thread blocks it and drops a pending one.
class SigpipeGuard {
public:
    SigpipeGuard() {
        sigemptyset(&pipe_set_);
        sigaddset(&pipe_set_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        was_pending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_set_, &old_);
    }
    ~SigpipeGuard() {
        if (!was_pending_) {
            timespec zero{0, 0};
            while (sigtimedwait(&pipe_set_, nullptr, &zero) == SIGPIPE) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;

private:
    sigset_t pipe_set_{};
    sigset_t old_{};
    bool was_pending_ = false;
};

struct SpawnAttributes {
    posix_spawn_file_actions_t actions{};
    posix_spawnattr_t attr{};
    SpawnAttributes() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
    }
    ~SpawnAttributes() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
};

}  // namespace

OwnedFd& OwnedFd::operator=(OwnedFd&& other) noexcept {
    if (this != &other) {
        reset();
        fd_ = other.release();
    }
    return *this;
}

void OwnedFd::reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

ChildProcess::ChildProcess(int pid, OwnedFd pidfd, OwnedFd input, OwnedFd output)
    : pid_(pid), pidfd_(std::move(pidfd)), input_(std::move(input)), output_(std::move(output)) {}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      pidfd_(std::move(other.pidfd_)),
      input_(std::move(other.input_)),
      output_(std::move(other.output_)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        kill_and_reap();
        pid_ = std::exchange(other.pid_, -1);
        pidfd_ = std::move(other.pidfd_);
        input_ = std::move(other.input_);
        output_ = std::move(other.output_);
    }
    return *this;
}

ChildProcess::~ChildProcess() { kill_and_reap(); }

void ChildProcess::kill() {
    if (pid_ <= 0) return;
    if (::kill(-pid_, SIGKILL) != 0) ::kill(pid_, SIGKILL);
}

void ChildProcess::kill_and_reap() {
    input_.reset();
    output_.reset();
    if (pid_ <= 0) return;
    kill();
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    pidfd_.reset();
}

std::optional<std::string> ChildProcess::write_input(std::string_view bytes, Deadline deadline) {
    if (!input_) return os_error_text(EBADF);
    SigpipeGuard guard;
    while (!bytes.empty()) {
        ssize_t n = ::write(input_.get(), bytes.data(), bytes.size());
        if (n >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN) return last_os_error_text();
        pollfd p{input_.get(), POLLOUT, 0};
        int timeout = poll_timeout(deadline);
        if (timeout == 0 && Clock::now() >= deadline) return os_error_text(ETIMEDOUT);
        if (::poll(&p, 1, timeout) < 0 && errno != EINTR) return last_os_error_text();
    }
    return std::nullopt;
}

WaitResult ChildProcess::wait_until(Deadline deadline) {
    WaitResult result;
    if (pid_ <= 0) {
        result.error = os_error_text(ECHILD);
        return result;
    }
    while (true) {
        siginfo_t info{};
        // Look without reaping: while the child is a zombie its process
        // group id cannot be handed to anyone else, so the group can be
        // cleared of strays safely before the reap.
        if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
            if (errno == EINTR) continue;
            result.error = last_os_error_text();
            return result;
        }
        if (info.si_pid == pid_) {
            ::kill(-pid_, SIGKILL);
            int status = 0;
            while (::waitpid(pid_, &status, 0) < 0) {
                if (errno != EINTR) {
                    result.error = last_os_error_text();
                    return result;
                }
            }
            pid_ = -1;
            pidfd_.reset();
            result.outcome = WaitOutcome::exited;
            result.exit_code = exit_code_of(status);
            return result;
        }
        if (Clock::now() >= deadline) {
            result.outcome = WaitOutcome::still_running;
            return result;
        }
        if (pidfd_) {
            pollfd p{pidfd_.get(), POLLIN, 0};
            ::poll(&p, 1, poll_timeout(deadline));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
}

json::Result<ChildProcess> spawn(const std::vector<std::string>& argv, Search search) {
    using R = json::Result<ChildProcess>;
    if (argv.empty()) return R::fail(os_error_text(EINVAL));
    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return R::fail(last_os_error_text());
    OwnedFd in_read(in[0]), in_write(in[1]);
    if (::pipe2(out, O_CLOEXEC) != 0) return R::fail(last_os_error_text());
    OwnedFd out_read(out[0]), out_write(out[1]);

    SpawnAttributes sa;
    posix_spawn_file_actions_adddup2(&sa.actions, in_read.get(), 0);
    posix_spawn_file_actions_adddup2(&sa.actions, out_write.get(), 1);
    posix_spawn_file_actions_addopen(&sa.actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&sa.actions, 3);
    // Own process group; default signal dispositions and an empty mask, so a
    // host that ignores SIGPIPE does not pass that on.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGCHLD);
    sigset_t empty;
    sigemptyset(&empty);
    posix_spawnattr_setsigdefault(&sa.attr, &defaults);
    posix_spawnattr_setsigmask(&sa.attr, &empty);
    posix_spawnattr_setpgroup(&sa.attr, 0);
    posix_spawnattr_setflags(&sa.attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = -1;
    int rc = search == Search::path
                 ? ::posix_spawnp(&pid, args[0], &sa.actions, &sa.attr, args.data(), environ)
                 : ::posix_spawn(&pid, args[0], &sa.actions, &sa.attr, args.data(), environ);
    if (rc != 0) return R::fail(os_error_text(rc));
    in_read.reset();
    out_write.reset();
    ::fcntl(in_write.get(), F_SETFL, O_NONBLOCK);
    // Lets wait_until sleep until the exit rather than poll for it.
    OwnedFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    return R::ok(ChildProcess(pid, std::move(pidfd), std::move(in_write), std::move(out_read)));
}

json::Result<Captured> run_and_capture(const std::vector<std::string>& argv, Deadline deadline, Search search) {
    using R = json::Result<Captured>;
    auto child = spawn(argv, search);
    if (!child) return R::fail(std::move(child.error));
    child->close_input();
    Captured captured;
    char buf[8192];
    while (true) {
        pollfd p{child->output_fd(), POLLIN, 0};
        int ready = ::poll(&p, 1, poll_timeout(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return R::fail(last_os_error_text());
        if (ready == 0) {
            if (Clock::now() >= deadline) return R::fail(os_error_text(ETIMEDOUT));  // child killed when dropped
            continue;
        }
        ssize_t n = ::read(child->output_fd(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return R::fail(last_os_error_text());
        if (n == 0) break;
        captured.output.append(buf, static_cast<std::size_t>(n));
    }
    WaitResult waited = child->wait_until(deadline);
    if (waited.outcome == WaitOutcome::failed) return R::fail(std::move(waited.error));
    if (waited.outcome == WaitOutcome::still_running) return R::fail(os_error_text(ETIMEDOUT));
    captured.exit_code = waited.exit_code;
    return R::ok(std::move(captured));
}

}  // namespace kalvo::platform

namespace kalvo::platform {

std::optional<std::string> running_program_path() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || p.empty()) return std::nullopt;
    return p.string();
}

}  // namespace kalvo::platform
