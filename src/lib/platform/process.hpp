// Child processes: started from an argument array (never a shell string),
// standard input and output piped, standard error on the null device, every
// other handle closed in the child, environment and working directory
// inherited. The child leads a process group of its own, so that killing it
// also ends whatever it started.
//
// Usage, a whole run: `run_and_capture({"reg", "query", key}, deadline,
// Search::path)` gives the exit status and everything written to standard
// output, or the system's error text (os_error.hpp) when the program cannot
// be started; the child is killed and reaped at the deadline. Usage, an
// exchange: `auto child = spawn({path})`, then `child->write_input(line)`,
// `child->close_input()`, take the output with `take_output()` and read it
// line by line with `read_line` (on another thread, if need be, stopped from
// the first through a `ReadCancel`), `child->wait_until(deadline)`, and
// `child->kill()`. `ChildProcess` and `ChildOutput` are move-only and own
// their system handles; dropping a child that still runs kills and reaps it,
// so no process outlives its owner. Deadlines are on the monotonic clock.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.hpp"

namespace kalvo::platform {

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

enum class Search { none, path };  // look a bare program name up in PATH

// What the child started and left running when it exits: ended with it (the
// default: nothing outlives a worker), or left alone (an installer that starts
// the new program and ends). Killing the child ends them either way.
enum class Strays { end, keep };

enum class WaitOutcome { exited, still_running, failed };

struct WaitResult {
    WaitOutcome outcome = WaitOutcome::failed;
    int exit_code = -1;   // the exit status, or 128 + signal number
    int signal = 0;       // the signal that ended the child, 0 when it exited
    std::string error;    // system error text when `failed`
};

// Stops a read_line of another thread: once raised, a blocked or later read
// gives `cancelled`. Copies share one signal.
class ReadCancel {
public:
    void raise() const;

    struct Native;  // the platform's wake-up object
    explicit ReadCancel(std::shared_ptr<Native> native) : native_(std::move(native)) {}
    const Native& native() const { return *native_; }

private:
    std::shared_ptr<Native> native_;
};

// A new cancel signal, or the system's error text.
Result<ReadCancel> make_read_cancel();

enum class LineOutcome { line, ended, cancelled, failed };

struct LineRead {
    LineOutcome outcome = LineOutcome::failed;
    std::string error;  // system error text when `failed`
};

// The reading end of a child's standard output, read through an 8192-byte
// buffer.
class ChildOutput {
public:
    ChildOutput();
    ChildOutput(ChildOutput&&) noexcept;
    ChildOutput& operator=(ChildOutput&&) noexcept;
    ~ChildOutput();

    // Appends the bytes up to and including the next line feed to `line`:
    // `line` when one ended, `ended` when the output ended first (what was
    // read is in `line`), `cancelled` once `cancel` is raised, `failed` on a
    // read fault or a line longer than `longest` bytes (EMSGSIZE).
    LineRead read_line(std::string& line, std::size_t longest, const ReadCancel& cancel);
    // Closes the reading end: later writes of the child fail.
    void close();

    struct Native;
    explicit ChildOutput(std::unique_ptr<Native> native);
    Native* native() { return native_.get(); }

private:
    std::unique_ptr<Native> native_;
};

class ChildProcess {
public:
    ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    // Writes all of `bytes` to the child's standard input; fails with the
    // system's error text (a child that has closed its input gives EPIPE).
    // Gives up at `deadline` (a child that never reads) with ETIMEDOUT.
    Result<void> write_input(std::string_view bytes, Deadline deadline = Deadline::max());
    void close_input();

    // The child's standard output, taken out of this owner.
    ChildOutput take_output();

    // Waits for the child to end, at the latest until `deadline`. Reaps it.
    WaitResult wait_until(Deadline deadline);
    // Forcibly ends the child and its process group; reaping is left to
    // wait_until or the destructor.
    void kill();

    bool running() const;
    int pid() const;  // the system's process id; -1 once reaped

    struct Native;
    // Ends a child that still runs (killed, then reaped) and frees its
    // handles: each system's half defines it.
    struct Release {
        void operator()(Native* native) const noexcept;
    };
    using NativePtr = std::unique_ptr<Native, Release>;
    explicit ChildProcess(NativePtr native);

private:
    NativePtr native_;
};

// Starts argv[0] with the arguments argv[1..]. The system's error text when
// the process cannot be created (a missing file, a folder, no access).
Result<ChildProcess> spawn(const std::vector<std::string>& argv, Search search = Search::none,
                           Strays strays = Strays::end);

struct Captured {
    int exit_code = -1;
    int signal = 0;      // as in WaitResult
    std::string output;  // all of standard output
};

// Closes the input of a started child and reads its whole standard output
// until it exits. At `deadline` the child is killed and the failure is the
// text for ETIMEDOUT; read and wait failures give the system's error text.
Result<Captured> capture_until_exit(ChildProcess& child, Deadline deadline);

// spawn, then capture_until_exit: a start failure gives the system's error
// text as well.
Result<Captured> run_and_capture(const std::vector<std::string>& argv, Deadline deadline,
                                       Search search = Search::path);

// The running program's own executable, or the system's error text. After
// an update replaced the file, this is the new file at the same place.
Result<std::string> running_program_path();

}  // namespace kalvo::platform
