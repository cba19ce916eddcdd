/*
 * Counts the running transfers against the limits and keeps a queue of request ids for each
 * priority. A request is admitted, queued or refused on arrival, and each release hands free room
 * to those waiting. Nothing here locks, so the service calls it under its mutex.
 */
#include "host/services/http_slots.hpp"

#include <algorithm>

namespace kalvo::services {
namespace {

std::size_t index_of(HttpPriority priority) { return static_cast<std::size_t>(priority); }

bool may_start(const HttpSlots& slots, HttpPriority priority) {
    const auto& limits = slots.limits;
    // Capped at one below max_active, so the subtractions below cannot wrap and a limit of 1 still
    // lets normal requests run. With 32 active and 2 kept, normal and low ones start only while
    // fewer than 30 run.
    const auto kept = std::min(limits.kept_for_high, limits.max_active > 0 ? limits.max_active - 1 : 0);
    switch (priority) {
        case HttpPriority::high:
            return slots.running < limits.max_active;
        case HttpPriority::normal:
            return slots.running < limits.max_active - kept;
        case HttpPriority::low:
            return slots.running < limits.max_active - kept && slots.running_low < limits.max_low;
    }
    return false;
}

void take(HttpSlots& slots, HttpPriority priority) {
    ++slots.running;
    if (priority == HttpPriority::low) ++slots.running_low;
}

}  // namespace

HttpAdmission slots_admit(HttpSlots& slots, std::uint32_t rid, HttpPriority priority) {
    auto& queue = slots.waiting[index_of(priority)];
    // A newcomer never overtakes a waiting request of its own priority.
    if (queue.empty() && may_start(slots, priority)) {
        take(slots, priority);
        return HttpAdmission::start;
    }
    // The bound covers all three queues together, so a high request can be refused because low
    // ones fill them.
    if (slots_waiting(slots) >= slots.limits.max_waiting) return HttpAdmission::refuse;
    queue.push_back(rid);
    return HttpAdmission::wait;
}

std::vector<HttpSlotGrant> slots_release(HttpSlots& slots, HttpPriority priority) {
    if (slots.running > 0) --slots.running;
    if (priority == HttpPriority::low && slots.running_low > 0) --slots.running_low;
    std::vector<HttpSlotGrant> ready;
    for (const auto next : {HttpPriority::high, HttpPriority::normal, HttpPriority::low}) {
        auto& queue = slots.waiting[index_of(next)];
        // Each grant is counted before the next test. If 32 run and one ends, a waiting high
        // request may start at 31, but a normal one may not.
        while (!queue.empty() && may_start(slots, next)) {
            take(slots, next);
            ready.push_back({queue.front(), next});
            queue.pop_front();
        }
    }
    return ready;
}

void slots_forget(HttpSlots& slots, std::uint32_t rid) {
    for (auto& queue : slots.waiting) std::erase(queue, rid);
}

std::size_t slots_waiting(const HttpSlots& slots) {
    std::size_t count = 0;
    for (const auto& queue : slots.waiting) count += queue.size();
    return count;
}

}  // namespace kalvo::services
