// The managed print-worker state: the located worker path behind one mutex.
#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace kalvo {

struct PrintWorkerState {
    std::string worker_path;
};

// The one managed value of the host: registered empty at start-up and filled
// by the first printing command.
struct PrintWorkerSlot {
    std::mutex mutex;
    std::optional<PrintWorkerState> state;
    bool poisoned = false;  // set when a holder failed while holding the lock
};

}  // namespace kalvo
