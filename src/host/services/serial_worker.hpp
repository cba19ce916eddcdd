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
    SerialWorker() = default;
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    // The thread finishes the jobs already given, then ends. A job may hold
    // the last reference to this worker's owner, so the queue lives apart.
    ~SerialWorker() {
        std::lock_guard lock(queue_->mutex);
        queue_->closed = true;
        queue_->wake.notify_all();
    }

    void post(std::function<void()> job) {
        std::lock_guard lock(queue_->mutex);
        queue_->jobs.push_back(std::move(job));
        if (!queue_->started) {
            queue_->started = true;
            std::thread(loop, queue_).detach();
        }
        queue_->wake.notify_one();
    }

private:
    struct Queue {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void()>> jobs;
        bool started = false;
        bool closed = false;
    };

    static void loop(std::shared_ptr<Queue> queue) {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(queue->mutex);
                queue->wake.wait(lock, [&] { return !queue->jobs.empty() || queue->closed; });
                if (queue->jobs.empty()) return;
                job = std::move(queue->jobs.front());
                queue->jobs.pop_front();
            }
            job();
            job = nullptr;  // released outside the lock: it may end the owner
        }
    }

    std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
};

}  // namespace kalvo::services
