// The transfers of the HTTP service: a fetch admitted to a slot or queued
// for one, the engine's reports of head, bytes and end, the page's send and
// cancel, and the requests let go.
#include <chrono>
#include <variant>

#include "host/services/http_args.hpp"
#include "host/services/http_headers.hpp"
#include "host/services/http_service_state.hpp"

namespace kalvo::services {
namespace {

HttpPriority read_priority(const nlohmann::json& args) {
    auto priority = args.find("priority");
    if (priority == args.end() || !priority->is_string()) return HttpPriority::normal;
    if (*priority == "high") return HttpPriority::high;
    if (*priority == "low") return HttpPriority::low;
    return HttpPriority::normal;
}

// The announced length, when the bytes will arrive as sent (not decoded).
std::optional<std::uint64_t> announced_length(const HttpHead& head) {
    const auto coding = header_value(head.headers, "content-encoding");
    if (coding && !same_ignoring_case(*coding, "identity")) return std::nullopt;
    return content_length(head.headers);
}

nlohmann::json head_json(const HttpHead& head, std::uint32_t rid) {
    nlohmann::json headers = nlohmann::json::array();
    for (const auto& [name, value] : head.headers) headers.push_back({name, value});
    return {{"status", head.status}, {"statusText", head.status_text}, {"url", head.url}, {"headers", headers}, {"rid", rid}};
}

}  // namespace

std::shared_ptr<Transfer> HttpService::find(std::uint32_t rid) {
    std::lock_guard lock(mutex);
    auto it = transfers.find(rid);
    return it == transfers.end() ? nullptr : it->second;
}

void HttpService::forget(std::uint32_t rid) {
    std::lock_guard lock(mutex);
    transfers.erase(rid);
    slots_forget(slots, rid);
}

// Gives the transfer's slot back, once; call with the transfer locked.
void HttpService::release_slot(Transfer& t, Later& later) {
    if (!t.holds_slot.exchange(false)) return;
    auto self = shared_from_this();
    later.push_back([self, priority = t.priority] { self->slot_freed(priority); });
}

void HttpService::slot_freed(HttpPriority priority) {
    std::vector<std::pair<std::uint32_t, std::shared_ptr<Transfer>>> ready;
    {
        std::lock_guard lock(mutex);
        auto grants = slots_release(slots, priority);
        for (size_t i = 0; i < grants.size(); ++i) {
            // forget() takes a request out of the queue as it goes; should
            // one be missing all the same, its slot is handed on.
            auto it = transfers.find(grants[i].rid);
            if (it != transfers.end()) {
                ready.emplace_back(grants[i].rid, it->second);
                continue;
            }
            auto more = slots_release(slots, grants[i].priority);
            grants.insert(grants.end(), more.begin(), more.end());
        }
    }
    for (auto& [rid, transfer] : ready) begin(rid, transfer);
}

// Starts a transfer that was given a slot; one cancelled meanwhile
// gives it back.
void HttpService::begin(std::uint32_t rid, const std::shared_ptr<Transfer>& transfer) {
    Later later;
    {
        // Locked while the canceller is set, so that a head or an end
        // arriving at once waits for it.
        std::lock_guard lock(transfer->mutex);
        transfer->holds_slot = true;
        if (transfer->cancelled || !transfer->request) {
            release_slot(*transfer, later);
        } else {
            auto request = std::move(*transfer->request);
            transfer->request.reset();
            transfer->cancel = settings.start(std::move(request), transfer->check, sink_for(transfer, rid));
        }
    }
    run_all(later);
}

std::string body_too_large_text(std::uint64_t max_body) {
    return "the response body is larger than the host can take (" + std::to_string(max_body >> 20) + " MiB)";
}

// Ends a transfer whose body has grown, or is announced to grow, past the
// bound: its bytes go, the engine stops, and the page's read fails with the
// text. Call with the transfer locked; true when it ended the transfer.
bool HttpService::end_too_large(Transfer& t, std::uint32_t rid, Later& later) {
    const bool over = t.received > settings.max_body || (t.length && *t.length > settings.max_body);
    if (!over || t.ended) return false;
    release_slot(t, later);
    t.ended = true;
    t.error = body_too_large_text(settings.max_body);
    body_clear(t.buffer);
    if (t.cancel) later.push_back([stop = t.cancel] { stop(); });
    if (t.streamed) feed_stream(t, rid, later);
    return true;
}

HttpSink HttpService::sink_for(const std::shared_ptr<Transfer>& transfer, std::uint32_t rid) {
    auto self = shared_from_this();
    HttpSink sink;
    sink.flow = transfer->flow;
    sink.on_head = [self, transfer, rid](HttpHead head) {
        Reply waiter;
        Later later;
        {
            std::lock_guard lock(transfer->mutex);
            if (transfer->cancelled) return;
            transfer->length = announced_length(head);
            if (transfer->length) transfer->buffer.reserve = static_cast<size_t>(*transfer->length);
            transfer->head = head;
            waiter = std::move(transfer->head_waiter);
            transfer->head_waiter = nullptr;
            if (waiter) transfer->touched = std::chrono::steady_clock::now();
            self->end_too_large(*transfer, rid, later);
        }
        if (waiter) reply_ok(waiter, head_json(head, rid));
        run_all(later);
    };
    sink.on_data = [self, transfer, rid](std::string_view bytes) {
        Later later;
        {
            std::lock_guard lock(transfer->mutex);
            if (transfer->cancelled || transfer->ended) return;
            transfer->received += bytes.size();
            if (!self->end_too_large(*transfer, rid, later)) {
                body_append(transfer->buffer, bytes);
                if (transfer->streamed) self->feed_stream(*transfer, rid, later);
            }
            self->regulate(*transfer, later);
        }
        run_all(later);
    };
    sink.on_end = [self, transfer, rid](Result<void> outcome) {
        Later later;
        {
            std::lock_guard lock(transfer->mutex);
            // Ended here already: the body was too large.
            if (transfer->cancelled || transfer->ended) return;
            self->release_slot(*transfer, later);
            transfer->ended = true;
            if (outcome) transfer->error.reset();
            else transfer->error = std::move(outcome.error);
            if (!transfer->head) {
                // Failed before any response: the pending send gets the text.
                // Without one, the entry stays until the send comes for it.
                if (!transfer->error) transfer->error = "the server sent no response";
                if (auto waiter = std::move(transfer->head_waiter)) {
                    later.push_back([self, rid] { self->forget(rid); });
                    later.push_back([waiter, text = *transfer->error] { reply_error(waiter, text); });
                }
                transfer->head_waiter = nullptr;
            } else if (transfer->streamed) {
                self->feed_stream(*transfer, rid, later);
            }
            self->regulate(*transfer, later);
        }
        run_all(later);
    };
    return sink;
}

void HttpService::fetch(const nlohmann::json& args, const std::vector<std::vector<std::uint8_t>>& binary, const UrlCheck& check,
                        const Reply& reply) {
    auto parsed = read_fetch_args(args, binary);
    if (!parsed) return reply_error(reply, parsed.error);
    auto request = std::move(*parsed);
    if (auto allowed = check(request.url); !allowed) return reply_error(reply, allowed.error);
    auto transfer = std::make_shared<Transfer>();
    transfer->priority = read_priority(args);
    transfer->request = std::move(request);
    transfer->check = check;
    transfer->total = buffered;
    std::uint32_t rid = 0;
    HttpAdmission admission = HttpAdmission::refuse;
    {
        std::lock_guard lock(mutex);
        rid = next_rid;
        admission = slots_admit(slots, rid, transfer->priority);
        if (admission != HttpAdmission::refuse) {
            ++next_rid;
            transfers.emplace(rid, transfer);
        }
    }
    if (admission == HttpAdmission::refuse) {
        return reply_error(reply, "too many requests at once: at most " + std::to_string(settings.slots.max_waiting) +
                                      " may wait for their turn");
    }
    if (admission == HttpAdmission::start) begin(rid, transfer);
    reply_ok(reply, rid);
}

void HttpService::send(std::uint32_t rid, const Reply& reply) {
    auto transfer = find(rid);
    if (!transfer) return reply_error(reply, "unknown request");
    std::optional<nlohmann::json> answer;
    std::optional<std::string> failure;
    {
        std::lock_guard lock(transfer->mutex);
        transfer->touched = std::chrono::steady_clock::now();
        if (transfer->head) {
            answer = head_json(*transfer->head, rid);
        } else if (transfer->ended) {
            failure = transfer->error.value_or("the server sent no response");
        } else if (transfer->head_waiter) {
            failure = "a response is already awaited for this request";
        } else {
            transfer->head_waiter = reply;
        }
    }
    if (answer) reply_ok(reply, *answer);
    if (failure) {
        if (!transfer->head) forget(rid);
        reply_error(reply, *failure);
    }
}

// Stops the transfer and lets go of its bytes; gives the waiters to fail.
HttpService::Stopped HttpService::stop_transfer(Transfer& t) {
    Stopped stopped;
    std::lock_guard lock(t.mutex);
    t.cancelled = true;
    t.touched = std::chrono::steady_clock::now();
    release_slot(t, stopped.later);
    body_clear(t.buffer);
    regulate(t, stopped.later);
    stopped.head_waiter = std::move(t.head_waiter);
    stopped.stream_waiter = std::move(t.stream_waiter.done);
    t.head_waiter = nullptr;
    t.stream_waiter = {};
    stopped.stop = t.cancel;
    return stopped;
}

void HttpService::cancel(std::uint32_t rid) {
    auto transfer = find(rid);
    if (!transfer) return;
    bool streamed = false;
    {
        std::lock_guard lock(transfer->mutex);
        streamed = transfer->streamed;
    }
    // A streamed body keeps its entry: the page's stream fails, and the
    // page then asks for the reason.
    if (!streamed) forget(rid);
    auto stopped = stop_transfer(*transfer);
    if (stopped.stop) stopped.stop();
    run_all(stopped.later);
    if (stopped.head_waiter) reply_error(stopped.head_waiter, kRequestCancelled);
    if (stopped.stream_waiter) stopped.stream_waiter(StreamRead{0, std::string(kRequestCancelled)});
}

// Lets go of a request: its transfer stops, its waiters are let go
// unanswered (nobody waits for them any more).
void HttpService::drop(std::uint32_t rid, const std::shared_ptr<Transfer>& transfer) {
    forget(rid);
    auto stopped = stop_transfer(*transfer);
    if (stopped.stop) stopped.stop();
    run_all(stopped.later);
}

// Requests the page has left alone for longer than the unclaimed lifetime: a
// body it never reads, a failure it never asks about. A request the page
// waits on, or whose stream it has open, is not among them.
void HttpService::drop_left_alone(std::chrono::steady_clock::time_point now) {
    std::vector<std::pair<std::uint32_t, std::shared_ptr<Transfer>>> all;
    {
        std::lock_guard lock(mutex);
        for (const auto& [rid, transfer] : transfers) all.emplace_back(rid, transfer);
    }
    for (const auto& [rid, transfer] : all) {
        bool left_alone = false;
        {
            std::lock_guard lock(transfer->mutex);
            const bool waited_on = transfer->head_waiter || transfer->stream_waiter.done;
            const bool stream_open = transfer->streamed && !transfer->cancelled && !(transfer->ended && transfer->error);
            left_alone = !waited_on && !stream_open && now - transfer->touched >= settings.unclaimed_lifetime;
        }
        if (left_alone) drop(rid, transfer);
    }
}

}  // namespace kalvo::services
