// The bound on the bytes of bodies the HTTP service holds for the page:
// per request and in all, held back at the engine's flow and read on as the
// page takes them.
#include "host/services/http_service_state.hpp"

namespace kalvo::services {

// Counts the transfer's buffered bytes in the total and holds or
// releases its flow: a body the page is not reading stops being read
// once it holds its share or the total is reached, and is read on once
// the page takes from it (to half its share, so that the transfer does
// not stop and go at every read). Call with the transfer locked.
void HttpService::regulate(Transfer& t, Later& later) {
    const size_t now = t.buffer.buffered;
    if (now > t.counted) {
        *buffered += now - t.counted;
    } else if (now < t.counted) {
        const size_t freed = t.counted - now;
        const size_t after = (*buffered -= freed);
        if (after < settings.max_buffered_total && after + freed >= settings.max_buffered_total) {
            auto self = shared_from_this();
            later.push_back([self] { self->regulate_held(); });
        }
    }
    t.counted = now;
    const bool reader_waiting = static_cast<bool>(t.stream_waiter.done);
    const bool total_reached = *buffered >= settings.max_buffered_total;
    bool hold = false;
    if (!reader_waiting && !t.ended && !t.cancelled) {
        hold = t.holding ? now > settings.max_buffered / 2 || total_reached : now >= settings.max_buffered || total_reached;
    }
    if (hold == t.holding) return;
    t.holding = hold;
    if (hold) t.flow->hold();
    else t.flow->release();
}

// The total fell below its bound: the transfers held for it read on.
void HttpService::regulate_held() {
    std::vector<std::shared_ptr<Transfer>> all;
    {
        std::lock_guard lock(mutex);
        for (const auto& [rid, transfer] : transfers) all.push_back(transfer);
    }
    for (const auto& transfer : all) {
        Later later;
        {
            std::lock_guard lock(transfer->mutex);
            if (transfer->holding) regulate(*transfer, later);
        }
        run_all(later);
    }
}

}  // namespace kalvo::services
