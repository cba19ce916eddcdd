// The program's start: services, managed value, command handler and start-up
// hook registered; the context built on its own thread; the event loop run.
#pragma once

#include <string>

#include "host/call_router.hpp"

namespace kalvo::host {

// Never returns: the process ends when the event loop ends.
[[noreturn]] void run();

// The start-up hook: maximises window "main" when there is one.
bool setup_main_window(HostState& host);

struct RunOutcome {
    enum Stage { Ended, BuildFailed, SetupFailed } stage = Ended;
    std::string error;
    int exit_code = 0;
};

// Platform layer: opens window "main" from the context, runs the start-up
// hook and then the event loop until the program ends.
RunOutcome run_application(HostState& host, bool (*startup_hook)(HostState&));

int requested_exit_code();

// Platform layer: asks the window to maximise; the outcome is not looked at.
void maximize_window(HostWindow* window);

}  // namespace kalvo::host
