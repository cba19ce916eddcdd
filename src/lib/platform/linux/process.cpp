/*
 * Starts child programs and exchanges bytes with them over two pipes, one for standard input and
 * one for standard output. spawn leaves the parent's ends in ChildProcess::Native, and take_output
 * moves the reading end into a ChildOutput that lives on its own. wait_until reaps a child that
 * has exited and sets pid to -1; a child dropped before that is killed and reaped. Waits with a
 * deadline go through poll_timeout, which may return less than the time left, so its callers loop
 * and look at the clock again.
 */
#include "lib/platform/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "lib/platform/line_buffer.hpp"
#include "lib/platform/os_error.hpp"
#include "lib/platform/process_native.hpp"

// Handed to posix_spawn, so the child gets this process's environment.
extern char** environ;

namespace kalvo::platform {
namespace linux_detail {

// Owns a descriptor; closes it when dropped.
class OwnedFd {
public:
    OwnedFd() = default;
    explicit OwnedFd(int fd) : fd_(fd) {}
    OwnedFd(OwnedFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    OwnedFd& operator=(OwnedFd&& other) noexcept {
        // Without this test, assigning an object to itself would close the descriptor it is meant
        // to keep.
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    ~OwnedFd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        // Clearing the number keeps a later reset or the destructor from closing it again after
        // the system has given it to another file.
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

}  // namespace linux_detail

using linux_detail::OwnedFd;

// A wake-up pipe: raising the signal writes one byte into it.
struct ReadCancel::Native {
    // read_line polls the read end but does not take the byte out, so a raised signal also cancels
    // later reads that use it.
    OwnedFd read_end, write_end;
};

struct ChildOutput::Native {
    OwnedFd fd;
    LineBuffer buffer;
};

struct ChildProcess::Native {
    int pid = -1;  // -1 once reaped
    // Whether wait_until kills what is left of the child's process group once the child has
    // exited.
    bool end_strays = true;
    // Empty when the system gave none; wait_until then sleeps in short steps instead.
    OwnedFd pidfd;
    OwnedFd input;
    OwnedFd output;
};

namespace {

// Milliseconds left until `deadline` for poll(): -1 for no deadline.
int poll_timeout(Deadline deadline) {
    if (deadline == Deadline::max()) return -1;
    // Rounds up, so 0.4 ms left becomes 1 and not 0, which would make the caller spin. The cap of
    // 60000 keeps the value within int; with an hour left, poll returns after a minute and the
    // caller goes round again.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

int exit_code_of(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // The shell's convention: a child ended by SIGKILL, signal 9, gives 137.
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
        // Looked up before blocking: a SIGPIPE that was pending already belongs to someone else
        // and must be left in place by the destructor.
        sigpending(&pending);
        was_pending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_set_, &old_);
    }
    ~SigpipeGuard() {
        if (!was_pending_) {
            timespec zero{0, 0};
            // The pending signal has to be taken before the old mask returns, or unblocking would
            // deliver it at once. The zero timeout makes the loop end as soon as none is left.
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

// Ties both spawn objects to a scope, so they are destroyed on the failure returns of spawn as
// well.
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

void kill_group(int pid) {
    // spawn makes the child the leader of its own group, so the negative pid reaches its
    // descendants in that group too. If the group cannot be signalled, the child alone is.
    if (::kill(-pid, SIGKILL) != 0) ::kill(pid, SIGKILL);
}

// Ends the child whatever end_strays says, and does nothing beyond closing the pipes once it is
// reaped. The blocking waitpid comes after SIGKILL, so it waits only for that death to complete.
void kill_and_reap(ChildProcess::Native& child) {
    child.input.reset();
    child.output.reset();
    if (child.pid <= 0) return;
    kill_group(child.pid);
    int status = 0;
    while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    child.pid = -1;
    child.pidfd.reset();
}

}  // namespace

void ReadCancel::raise() const {
    char b = 1;
    // A byte lost to an interrupted write would leave the reader asleep, since read_line polls
    // without a timeout.
    while (::write(native_->write_end.get(), &b, 1) < 0 && errno == EINTR) {
    }
}

Result<ReadCancel> make_read_cancel() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return Result<ReadCancel>::fail(last_os_error_text());
    auto native = std::make_shared<ReadCancel::Native>();
    native->read_end = OwnedFd(fds[0]);
    native->write_end = OwnedFd(fds[1]);
    return Result<ReadCancel>::ok(ReadCancel(std::move(native)));
}

ChildOutput::ChildOutput() = default;
ChildOutput::ChildOutput(std::unique_ptr<Native> native) : native_(std::move(native)) {}
ChildOutput::ChildOutput(ChildOutput&&) noexcept = default;
ChildOutput& ChildOutput::operator=(ChildOutput&&) noexcept = default;
ChildOutput::~ChildOutput() = default;

void ChildOutput::close() {
    if (native_) native_->fd.reset();
}

// Appends to line without clearing it and keeps the line feed, which counts towards longest. Lines
// larger than the buffer are gathered over several rounds. When the output ends without a final
// line feed, the result is ended and the last piece is already in line.
LineRead ChildOutput::read_line(std::string& line, std::size_t longest, const ReadCancel& cancel) {
    if (!native_ || !native_->fd) return {LineOutcome::failed, os_error_text(EBADF)};
    Native& n = *native_;
    while (true) {
        if (n.buffer.drained()) {
            pollfd fds[2] = {{n.fd.get(), POLLIN, 0}, {cancel.native().read_end.get(), POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return {LineOutcome::failed, last_os_error_text()};
            }
            // Cancelling wins over waiting data, but it is looked at only when the buffer is
            // empty, so lines already buffered are still handed out.
            if (fds[1].revents) return {LineOutcome::cancelled, {}};
            const ssize_t got = ::read(n.fd.get(), n.buffer.bytes, sizeof n.buffer.bytes);
            if (got < 0) {
                if (errno == EINTR || errno == EAGAIN) continue;
                return {LineOutcome::failed, last_os_error_text()};
            }
            if (got == 0) return {LineOutcome::ended, {}};
            n.buffer.refilled(static_cast<std::size_t>(got));
        }
        const bool ended = n.buffer.take_line(line);
        // Testing after each piece limits how far output without line feeds can grow line: at most
        // one buffer beyond longest.
        if (line.size() > longest) return {LineOutcome::failed, os_error_text(EMSGSIZE)};
        if (ended) return {LineOutcome::line, {}};
    }
}

void ChildProcess::Release::operator()(Native* native) const noexcept {
    kill_and_reap(*native);
    delete native;
}

bool ChildProcess::running() const { return native_ && native_->pid > 0; }

int ChildProcess::pid() const { return native_ ? native_->pid : -1; }

void ChildProcess::close_input() {
    if (native_) native_->input.reset();
}

// The descriptor moves out, so a second call gives an output whose read_line fails with EBADF.
ChildOutput ChildProcess::take_output() {
    auto output = std::make_unique<ChildOutput::Native>();
    if (native_) output->fd = std::move(native_->output);
    return ChildOutput(std::move(output));
}

// Only sends the signal; the child still has to be collected by wait_until or by dropping the
// object.
void ChildProcess::kill() {
    if (running()) kill_group(native_->pid);
}

// The pipe is non-blocking, so a full one gives EAGAIN and the wait happens in poll, where the
// deadline applies. On a timeout part of the bytes may already have reached the child. With
// SIGPIPE held back by the guard, a child that closed its input shows as an EPIPE error.
Result<void> ChildProcess::write_input(std::string_view bytes, Deadline deadline) {
    using R = Result<void>;
    if (!native_ || !native_->input) return R::fail(os_error_text(EBADF));
    const int input = native_->input.get();
    SigpipeGuard guard;
    while (!bytes.empty()) {
        ssize_t n = ::write(input, bytes.data(), bytes.size());
        if (n >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN) return R::fail(last_os_error_text());
        pollfd p{input, POLLOUT, 0};
        int timeout = poll_timeout(deadline);
        if (timeout == 0 && Clock::now() >= deadline) return R::fail(os_error_text(ETIMEDOUT));
        if (::poll(&p, 1, timeout) < 0 && errno != EINTR) return R::fail(last_os_error_text());
    }
    return R::ok();
}

WaitResult ChildProcess::wait_until(Deadline deadline) {
    WaitResult result;
    if (!running()) {
        result.error = os_error_text(ECHILD);
        return result;
    }
    Native& child = *native_;
    while (true) {
        // Must start zeroed: with WNOHANG, waitid also succeeds when nothing has exited, and
        // si_pid then stays 0.
        siginfo_t info{};
        // Look without reaping: while the child is a zombie its process
        // group id cannot be handed to anyone else, so the group can be
        // cleared of strays safely before the reap.
        if (::waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
            if (errno == EINTR) continue;
            result.error = last_os_error_text();
            return result;
        }
        if (info.si_pid == child.pid) {
            // The child is dead already, so this reaches only what it left running in its group.
            if (child.end_strays) ::kill(-child.pid, SIGKILL);
            int status = 0;
            while (::waitpid(child.pid, &status, 0) < 0) {
                if (errno != EINTR) {
                    result.error = last_os_error_text();
                    return result;
                }
            }
            child.pid = -1;
            child.pidfd.reset();
            result.outcome = WaitOutcome::exited;
            result.exit_code = exit_code_of(status);
            if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
            return result;
        }
        // Comes after the look at the child, so a deadline already past still reports an exit that
        // has happened and otherwise answers without waiting.
        if (Clock::now() >= deadline) {
            result.outcome = WaitOutcome::still_running;
            return result;
        }
        if (child.pidfd) {
            pollfd p{child.pidfd.get(), POLLIN, 0};
            ::poll(&p, 1, poll_timeout(deadline));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
}

Result<ChildProcess> spawn(const std::vector<std::string>& argv, Search search, Strays strays) {
    using R = Result<ChildProcess>;
    if (argv.empty()) return R::fail(os_error_text(EINVAL));
    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return R::fail(last_os_error_text());
    OwnedFd in_read(in[0]), in_write(in[1]);
    if (::pipe2(out, O_CLOEXEC) != 0) return R::fail(last_os_error_text());
    OwnedFd out_read(out[0]), out_write(out[1]);

    SpawnAttributes sa;
    // The copies made by dup2 do not carry O_CLOEXEC, so 0 and 1 stay open in the new program
    // while the pipe's own descriptors close.
    posix_spawn_file_actions_adddup2(&sa.actions, in_read.get(), 0);
    posix_spawn_file_actions_adddup2(&sa.actions, out_write.get(), 1);
    posix_spawn_file_actions_addopen(&sa.actions, 2, "/dev/null", O_WRONLY, 0);
    // Must follow the dup2 actions, as it closes their sources; it also keeps the child from
    // inheriting other open files of this process.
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
    // Group 0 makes the child's pid its group id, which kill_group and wait_until rely on when
    // they signal -pid.
    posix_spawnattr_setpgroup(&sa.attr, 0);
    posix_spawnattr_setflags(&sa.attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> args;
    // The pointers borrow from argv, which outlives the call; posix_spawn does not change the
    // strings.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = -1;
    int rc = search == Search::path
                 ? ::posix_spawnp(&pid, args[0], &sa.actions, &sa.attr, args.data(), environ)
                 : ::posix_spawn(&pid, args[0], &sa.actions, &sa.attr, args.data(), environ);
    // posix_spawn returns the error number itself, so errno is not used here.
    if (rc != 0) return R::fail(os_error_text(rc));
    // The parent must drop the child's ends: while it held out_write, reading would not see the
    // end of output, and while it held in_read, writing to a dead child would not fail.
    in_read.reset();
    out_write.reset();
    ::fcntl(in_write.get(), F_SETFL, O_NONBLOCK);
    ChildProcess::NativePtr child(new ChildProcess::Native);
    child->pid = pid;
    child->end_strays = strays == Strays::end;
    // Lets wait_until sleep until the exit rather than poll for it.
    child->pidfd = OwnedFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    child->input = std::move(in_write);
    child->output = std::move(out_read);
    return R::ok(ChildProcess(std::move(child)));
}

// Gives the number of bytes read, with 0 for the end of the output. It reads the descriptor
// directly and passes by the LineBuffer, so bytes that read_line has already buffered do not
// appear here.
Result<std::size_t> read_output(ChildOutput& output, char* into, std::size_t size, Deadline deadline) {
    using R = Result<std::size_t>;
    const int fd = output.native()->fd.get();
    while (true) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, poll_timeout(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return R::fail(last_os_error_text());
        // poll may also return 0 because of the one-minute cap, so only the clock decides whether
        // the time is up.
        if (ready == 0) {
            if (Clock::now() >= deadline) return R::fail(timed_out_text());
            continue;
        }
        const ssize_t n = ::read(fd, into, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return R::fail(last_os_error_text());
        return R::ok(static_cast<std::size_t>(n));
    }
}

std::string timed_out_text() { return os_error_text(ETIMEDOUT); }

Result<std::string> running_program_path() {
    std::error_code ec;
    const auto link = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return Result<std::string>::fail(ec.message());
    if (link.empty()) return Result<std::string>::fail(os_error_text(ENOENT));
    // After an update replaced the file, the link names the old one as
    // deleted; the new file at the same place is the one to run.
    std::string path = link.string();
    constexpr std::string_view deleted = " (deleted)";
    if (path.size() > deleted.size() && path.ends_with(deleted)) path.resize(path.size() - deleted.size());
    return Result<std::string>::ok(std::move(path));
}

}  // namespace kalvo::platform
