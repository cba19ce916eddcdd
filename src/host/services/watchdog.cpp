/*
 * Runs a transfer beside a detached thread that waits for its limits. Both sides meet in the
 * shared Watch, where whoever sets the settled flag first under the mutex decides the outcome.
 */
#include "host/services/watchdog.hpp"

#include <thread>

namespace kalvo::services {

using Clock = std::chrono::steady_clock;

void Watch::touch() {
    std::lock_guard lock(mutex);
    last_activity = Clock::now();
}

bool Watch::settle() {
    std::lock_guard lock(mutex);
    if (settled) return false;
    settled = true;
    wake.notify_all();
    return true;
}

void Watch::stop() {
    std::lock_guard lock(mutex);
    if (cancel) cancel();
}

void start_watched(const std::shared_ptr<Watch>& watch, const HttpStart& start, HttpRequest request,
                   const UrlCheck& check, HttpSink sink, WatchLimits limits, std::function<void()> on_timeout) {
    {
        // Locked while the canceller is set, so that a stop from the sink waits for it.
        std::lock_guard lock(watch->mutex);
        watch->cancel = start(std::move(request), check, std::move(sink));
    }
    // The thread holds its own reference to the watch, which therefore outlives the caller.
    std::thread([watch, limits, on_timeout = std::move(on_timeout)] {
        const auto started = Clock::now();
        std::unique_lock lock(watch->mutex);
        for (;;) {
            if (watch->settled) return;
            auto due = Clock::time_point::max();
            if (limits.overall) due = started + *limits.overall;
            if (limits.stall) due = std::min(due, watch->last_activity + *limits.stall);
            if (Clock::now() >= due) break;
            // touch() does not wake this wait; the deadline is worked out anew on waking. With a
            // stall limit of 30 s and activity at 20 s, the thread wakes at 30 s and waits on
            // until 50 s.
            watch->wake.wait_until(lock, due);
        }
        // Set under the lock that covered the check, so a later settle() returns false.
        watch->settled = true;
        // Copied so that it can run unlocked: the watch's own methods take this mutex.
        auto cancel = watch->cancel;
        lock.unlock();
        if (cancel) cancel();
        on_timeout();
    }).detach();
}

}  // namespace kalvo::services
