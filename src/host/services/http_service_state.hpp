// The state of the HTTP service, shared by the files that implement it:
// the transfers and their admission (http_transfers.cpp), the bound on the
// bytes bodies hold (http_body_flow.cpp), and the body streams handed to the
// page (http_body_streams.cpp). Not for the service's callers, which use
// http_service.hpp.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/services/body_buffer.hpp"
#include "host/services/body_stream.hpp"
#include "host/services/http_service.hpp"
#include "host/services/http_slots.hpp"
#include "host/services/http_types.hpp"
#include "host/services/reply.hpp"

namespace kalvo::services {

// Work to run once the locks are let go: answers, and calls back into the service.
using Later = std::vector<std::function<void()>>;

inline void run_all(Later& later) {
    for (auto& action : later) action();
}

// A stream read waiting for bytes (see BodyStream::read).
struct StreamWaiter {
    char* buffer = nullptr;
    size_t count = 0;
    std::function<void(StreamRead)> done;
};

struct Transfer {
    std::mutex mutex;
    std::optional<HttpHead> head;
    std::optional<std::uint64_t> length;  // the announced length of the bytes as they arrive
    BodyBuffer buffer;
    bool streamed = false;  // the body goes to the page as one stream
    StreamWaiter stream_waiter;
    bool ended = false;
    std::uint64_t received = 0;  // bytes of the body the engine has given
    bool cancelled = false;
    std::optional<std::string> error;
    Reply head_waiter;
    std::function<void()> cancel;
    HttpPriority priority = HttpPriority::normal;
    std::optional<HttpRequest> request;  // kept while waiting for a slot
    UrlCheck check;
    std::atomic<bool> holds_slot{false};  // counted among the transfers in progress
    // The page's last call about this request: one it stops calling about
    // is let go after the settings' unclaimed_lifetime.
    std::chrono::steady_clock::time_point touched = std::chrono::steady_clock::now();
    std::shared_ptr<HttpFlow> flow = std::make_shared<HttpFlow>();
    bool holding = false;  // the flow is held
    // The bytes of `buffer` counted in the service's total, given back when
    // the transfer goes, however it goes.
    std::shared_ptr<std::atomic<size_t>> total;
    size_t counted = 0;
    ~Transfer() {
        if (total) *total -= counted;
    }
};

// A body stream handed to the page and not opened yet.
struct StreamTicket {
    std::uint32_t rid = 0;
    std::shared_ptr<Transfer> transfer;
    std::chrono::steady_clock::time_point stored;
};

struct HttpService : std::enable_shared_from_this<HttpService> {
    HttpServiceSettings settings;
    std::mutex mutex;
    std::uint32_t next_rid = 1;
    std::map<std::uint32_t, std::shared_ptr<Transfer>> transfers;
    std::map<std::string, StreamTicket, std::less<>> tickets;
    HttpSlots slots;
    std::shared_ptr<std::atomic<size_t>> buffered = std::make_shared<std::atomic<size_t>>(0);

    // The transfers: the page's calls, the slots, the engine's reports.
    void fetch(const nlohmann::json& args, const std::vector<std::vector<std::uint8_t>>& binary, const UrlCheck& check,
               const Reply& reply);
    void send(std::uint32_t rid, const Reply& reply);
    void cancel(std::uint32_t rid);
    std::shared_ptr<Transfer> find(std::uint32_t rid);
    void forget(std::uint32_t rid);
    void release_slot(Transfer& t, Later& later);
    void slot_freed(HttpPriority priority);
    void begin(std::uint32_t rid, const std::shared_ptr<Transfer>& transfer);
    HttpSink sink_for(const std::shared_ptr<Transfer>& transfer, std::uint32_t rid);
    bool end_too_large(Transfer& t, std::uint32_t rid, Later& later);
    struct Stopped {
        Reply head_waiter;
        std::function<void(StreamRead)> stream_waiter;
        std::function<void()> stop;
        Later later;
    };
    Stopped stop_transfer(Transfer& t);
    void drop(std::uint32_t rid, const std::shared_ptr<Transfer>& transfer);
    void drop_left_alone(std::chrono::steady_clock::time_point now);

    // The bound on what bodies hold.
    void regulate(Transfer& t, Later& later);
    void regulate_held();

    // The body streams.
    void read_body(std::uint32_t rid, const Reply& reply);
    void hand_stream(Transfer& t, std::uint32_t rid, const std::shared_ptr<Transfer>& transfer, Later& later,
                     const Reply& reply);
    void feed_stream(Transfer& t, std::uint32_t rid, Later& later);
    BodyStream open_stream(StreamTicket ticket);
    void close_stream(std::uint32_t rid, const std::shared_ptr<Transfer>& transfer);
    std::vector<std::uint32_t> drop_stale_tickets(std::chrono::steady_clock::time_point now);
    void release_unopened(const std::vector<std::uint32_t>& rids);
};

}  // namespace kalvo::services
