// Stand-in declaration of the dispatcher while the native core has none yet.
#pragma once

#include "lib/command_call.hpp"
#include "lib/print_worker/state.hpp"

namespace kalvo {
bool dispatch_command(CommandCall call, AppHandle& app, PrintWorkerSlot& state);
}
