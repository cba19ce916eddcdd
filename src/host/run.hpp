// The program's start: services, managed value, command handler and start-up
// hook registered; the context built on its own thread; the event loop run.
#pragma once

#include "host/call_router.hpp"

namespace kalvo::host {

// Never returns: the process ends when the event loop ends.
[[noreturn]] void run();

// The start-up hook: maximises window "main" when there is one.
bool setup_main_window(HostState& host);

}  // namespace kalvo::host
