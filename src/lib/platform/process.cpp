// The parts of child processes that are the same on every system: the
// owner's moves and end (which Release carries out the system's way) and a
// whole run with its output captured.
#include "lib/platform/process.hpp"

#include "lib/platform/process_native.hpp"

namespace kalvo::platform {

ChildProcess::ChildProcess() = default;
ChildProcess::ChildProcess(NativePtr native) : native_(std::move(native)) {}
ChildProcess::ChildProcess(ChildProcess&& other) noexcept = default;
// The child owned until now is ended before the other one is taken over.
ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept = default;
ChildProcess::~ChildProcess() = default;

Result<Captured> capture_until_exit(ChildProcess& child, Deadline deadline) {
    using R = Result<Captured>;
    child.close_input();
    ChildOutput output = child.take_output();
    Captured captured;
    char buffer[8192];
    while (true) {
        auto got = read_output(output, buffer, sizeof buffer, deadline);
        if (!got) {
            child.kill();
            return R::fail(std::move(got.error));
        }
        if (*got == 0) break;
        captured.output.append(buffer, *got);
    }
    WaitResult waited = child.wait_until(deadline);
    if (waited.outcome == WaitOutcome::failed) return R::fail(std::move(waited.error));
    if (waited.outcome == WaitOutcome::still_running) {
        child.kill();
        return R::fail(timed_out_text());
    }
    captured.exit_code = waited.exit_code;
    captured.signal = waited.signal;
    return R::ok(std::move(captured));
}

Result<Captured> run_and_capture(const std::vector<std::string>& argv, Deadline deadline, Search search) {
    auto child = spawn(argv, search);
    if (!child) return Result<Captured>::fail(std::move(child.error));
    return capture_until_exit(*child, deadline);  // the child is killed and reaped when dropped
}

}  // namespace kalvo::platform
