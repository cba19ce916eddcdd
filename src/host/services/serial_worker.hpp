// One background thread that runs jobs in the order they were given, so that
// slow platform calls (the secret store, the notification server) never hold
// the window's main thread and never overtake each other.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace kalvo::services {

struct SerialWorker {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool started = false;

    void post(std::function<void()> job) {
        std::lock_guard lock(mutex);
        jobs.push_back(std::move(job));
        if (!started) {
            started = true;
            // Lives for the whole program, like the services it serves.
            std::thread([this] { loop(); }).detach();
        }
        wake.notify_one();
    }

private:
    void loop() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return !jobs.empty(); });
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            job();
        }
    }
};

}  // namespace kalvo::services
