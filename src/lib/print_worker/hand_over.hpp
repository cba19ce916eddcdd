// The one-shot hand-over from the reader thread to the exchange: at most one
// item crosses; the receiver learns when the sender is gone without sending.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include "lib/platform/process.hpp"
#include "lib/print_worker/exchange.hpp"

namespace kalvo {

struct HandOverState {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<ReaderItem> item;
    bool sender_gone = false;
};

class ReplySender {
public:
    explicit ReplySender(std::shared_ptr<HandOverState> state) : state_(std::move(state)) {}
    ReplySender(const ReplySender&) = delete;
    ReplySender& operator=(const ReplySender&) = delete;
    ~ReplySender() {
        std::lock_guard lock(state_->mutex);
        state_->sender_gone = true;
        state_->changed.notify_all();
    }
    // Later sends are dropped; nobody may be listening any more, which is fine.
    void send(ReaderItem item) {
        std::lock_guard lock(state_->mutex);
        if (!state_->item) state_->item = std::move(item);
        state_->changed.notify_all();
    }

private:
    std::shared_ptr<HandOverState> state_;
};

enum class Received { item, timed_out, sender_gone };

inline Received receive_until(HandOverState& s, platform::Deadline deadline) {
    std::unique_lock lock(s.mutex);
    s.changed.wait_until(lock, deadline, [&] { return s.item.has_value() || s.sender_gone; });
    if (s.item) return Received::item;
    return s.sender_gone ? Received::sender_gone : Received::timed_out;
}

}  // namespace kalvo
