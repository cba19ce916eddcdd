// Child processes: started from an argument array (never a shell string),
// standard input and output piped, standard error on the null device, every
// other descriptor closed in the child, environment and working directory
// inherited. The child leads a process group of its own, so that killing it
// also ends whatever it started.
//
// Usage, a whole run: `run_and_capture({"reg", "query", key}, deadline,
// Search::path)` gives the exit status and everything written to standard
// output, or the system's error text (os_error.hpp) when the program cannot
// be started; the child is killed and reaped at the deadline. Usage, an
// exchange: `auto child = spawn({path})`, then `child->write_input(line)`,
// `child->close_input()`, read `child->output_fd()` (or take it with
// `take_output()`), `child->wait_until(deadline)`, and `child->kill()`.
// `ChildProcess` is move-only; dropping one that still runs kills and reaps
// it, so no process outlives its owner. Deadlines are on the monotonic clock.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json/value.hpp"

namespace kalvo::platform {

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

enum class Search { none, path };  // look a bare program name up in PATH

// Owns a descriptor; closes it when dropped.
class OwnedFd {
public:
    OwnedFd() = default;
    explicit OwnedFd(int fd) : fd_(fd) {}
    OwnedFd(OwnedFd&& other) noexcept : fd_(other.release()) {}
    OwnedFd& operator=(OwnedFd&& other) noexcept;
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    ~OwnedFd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset();

private:
    int fd_ = -1;
};

enum class WaitOutcome { exited, still_running, failed };

struct WaitResult {
    WaitOutcome outcome = WaitOutcome::failed;
    int exit_code = -1;   // the exit status, or 128 + signal number
    std::string error;    // system error text when `failed`
};

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    // Writes all of `bytes` to the child's standard input; the system's error
    // text on failure (a child that has closed its input gives EPIPE).
    // Gives up at `deadline` (a child that never reads) with ETIMEDOUT.
    std::optional<std::string> write_input(std::string_view bytes, Deadline deadline = Deadline::max());
    void close_input() { input_.reset(); }

    int output_fd() const { return output_.get(); }
    OwnedFd take_output() { return std::move(output_); }

    // Waits for the child to end, at the latest until `deadline`. Reaps it.
    WaitResult wait_until(Deadline deadline);
    // Forcibly ends the child and its process group; reaping is left to
    // wait_until or the destructor.
    void kill();

    bool running() const { return pid_ > 0; }
    int pid() const { return pid_; }

    // Internal: built by spawn().
    ChildProcess(int pid, OwnedFd pidfd, OwnedFd input, OwnedFd output);

private:
    void kill_and_reap();

    int pid_ = -1;  // -1 once reaped
    OwnedFd pidfd_;
    OwnedFd input_;
    OwnedFd output_;
};

// Starts argv[0] with the arguments argv[1..]. The system's error text when
// the process cannot be created (a missing file, a folder, no access).
json::Result<ChildProcess> spawn(const std::vector<std::string>& argv, Search search = Search::none);

struct Captured {
    int exit_code = -1;
    std::string output;  // all of standard output
};

// Starts the program with its input closed and reads its whole standard
// output until it exits. At `deadline` the child is killed and the failure is
// the text for ETIMEDOUT; start and read failures give the system's error text.
json::Result<Captured> run_and_capture(const std::vector<std::string>& argv, Deadline deadline,
                                       Search search = Search::path);

}  // namespace kalvo::platform

namespace kalvo::platform {

// The running program's own executable, when the system can tell.
std::optional<std::string> running_program_path();

}  // namespace kalvo::platform
