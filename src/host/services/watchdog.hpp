// A transfer of the updater watched against its time limits: given up after
// a time in all, or after a time without any activity, unless it ended first.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "host/services/http_types.hpp"

namespace kalvo::services {

// Settles an operation once: either its own end or its watchdog's verdict.
struct Watch {
    std::mutex mutex;
    std::condition_variable wake;
    bool settled = false;
    std::chrono::steady_clock::time_point last_activity = std::chrono::steady_clock::now();
    std::function<void()> cancel;  // the transfer's

    // The transfer showed activity.
    void touch();
    // True for the first caller only.
    bool settle();
    // Cancels the transfer (its end follows, from the engine).
    void stop();
};

struct WatchLimits {
    std::optional<std::chrono::milliseconds> overall;  // the whole transfer
    std::optional<std::chrono::milliseconds> stall;    // without any activity
};

// Starts `request` on `start` under `watch` and watches it: past a limit the
// transfer is cancelled and `on_timeout` runs, only when it had not ended by
// then. The sink settles `watch` when the transfer ends.
void start_watched(const std::shared_ptr<Watch>& watch, const HttpStart& start, HttpRequest request,
                   const UrlCheck& check, HttpSink sink, WatchLimits limits, std::function<void()> on_timeout);

}  // namespace kalvo::services
