// The transfers the HTTP service runs at once, and the requests waiting for
// their turn. Each transfer in progress takes a thread and a connection, so
// their number is bounded; document downloads may take only their share, so
// that the REST calls always find a slot, and the health probe has slots of
// its own that no other request takes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace kalvo::services {

// As the page marks its requests: "low" for document downloads, "high" for
// the health probe, anything else "normal".
enum class HttpPriority { high, normal, low };

struct HttpSlotLimits {
    std::size_t max_active = 32;    // transfers in progress, all priorities
    std::size_t max_low = 24;       // of which low-priority ones
    std::size_t kept_for_high = 2;  // left to high-priority ones by the others
    std::size_t max_waiting = 512;  // requests waiting; past it one is refused
};

struct HttpSlots {
    HttpSlotLimits limits;
    std::size_t running = 0;
    std::size_t running_low = 0;
    std::array<std::deque<std::uint32_t>, 3> waiting;  // by priority, oldest first
};

enum class HttpAdmission { start, wait, refuse };

// A new request: `start` when it took a slot, `wait` when it queued behind
// the others of its priority, `refuse` when too many wait already.
HttpAdmission slots_admit(HttpSlots& slots, std::uint32_t rid, HttpPriority priority);

struct HttpSlotGrant {
    std::uint32_t rid = 0;
    HttpPriority priority = HttpPriority::normal;
};

// A transfer of `priority` ended: its slot goes to the waiting requests that
// may take one now, which are given (their slots taken), high ones first.
std::vector<HttpSlotGrant> slots_release(HttpSlots& slots, HttpPriority priority);

// A waiting request that is no longer wanted leaves the queue.
void slots_forget(HttpSlots& slots, std::uint32_t rid);

std::size_t slots_waiting(const HttpSlots& slots);

}  // namespace kalvo::services
