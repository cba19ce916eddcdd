// Routes one call and waits for its reply text: the seven commands answer
// from the command thread, after route_call has returned.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "host/call_router.hpp"

namespace kalvo::host::test_support {

// No value when nothing came within the deadline (a guard, not a speed check).
inline std::optional<std::string> routed_reply(HostState& host, BridgeCall call,
                                               std::chrono::seconds deadline = std::chrono::seconds(60)) {
    struct Slot {
        std::mutex mutex;
        std::condition_variable ready;
        std::optional<std::string> reply;
    };
    auto slot = std::make_shared<Slot>();
    route_call(host, std::move(call), once_answer([slot](std::string r) {
                   std::lock_guard lock(slot->mutex);
                   slot->reply = std::move(r);
                   slot->ready.notify_all();
               }));
    std::unique_lock lock(slot->mutex);
    slot->ready.wait_for(lock, deadline, [&] { return slot->reply.has_value(); });
    return slot->reply;
}

}  // namespace kalvo::host::test_support
