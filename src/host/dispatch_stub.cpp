// Built only while the native core has no dispatcher: every name is unknown.
#include "host/dispatch_stub.hpp"

namespace kalvo {
bool dispatch_command(CommandCall, AppHandle&, PrintWorkerSlot&) { return false; }
}
