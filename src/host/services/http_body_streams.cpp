// The body streams of the HTTP service: each response body handed to the
// page as one address of the app's scheme, opened once and read as the
// bytes arrive; one never opened is let go once stale.
#include <chrono>

#include "host/services/http_headers.hpp"
#include "host/services/http_service_state.hpp"
#include "host/services/random_token.hpp"

namespace kalvo::services {
namespace {

std::string content_type_of(const HttpHead& head) {
    return header_value(head.headers, "content-type").value_or("application/octet-stream");
}

}  // namespace

void HttpService::read_body(std::uint32_t rid, const Reply& reply) {
    auto transfer = find(rid);
    if (!transfer) return reply_error(reply, "unknown request");
    Later later;
    {
        std::lock_guard lock(transfer->mutex);
        transfer->touched = std::chrono::steady_clock::now();
        if (!transfer->head) {
            later.push_back([reply] { reply_error(reply, "the response has not arrived yet"); });
        } else {
            hand_stream(*transfer, rid, transfer, later, reply);
        }
        regulate(*transfer, later);
    }
    run_all(later);
}

// The whole body as one address of the app's scheme. Asked again once
// the stream failed, it answers the failure's text.
void HttpService::hand_stream(Transfer& t, std::uint32_t rid, const std::shared_ptr<Transfer>& transfer, Later& later,
                              const Reply& reply) {
    if (t.streamed) {
        if (t.cancelled || (t.ended && t.error)) {
            auto self = shared_from_this();
            later.push_back([self, rid] { self->forget(rid); });
            later.push_back([reply, text = t.cancelled ? std::string(kRequestCancelled) : *t.error] {
                reply_error(reply, text);
            });
        } else {
            later.push_back([reply] { reply_error(reply, "the body is already being read"); });
        }
        return;
    }
    t.streamed = true;
    std::string token = random_token();
    nlohmann::json answer = {{"done", false}, {"stream", settings.body_path + token}};
    if (t.length) answer["length"] = *t.length;
    auto self = shared_from_this();
    later.push_back([self, reply, rid, transfer, token = std::move(token), answer = std::move(answer)]() mutable {
        {
            std::lock_guard lock(self->mutex);
            self->tickets.emplace(std::move(token), StreamTicket{rid, transfer, std::chrono::steady_clock::now()});
        }
        reply_ok(reply, answer);
    });
}

// Gives a waiting stream read what has come; call with the transfer locked.
void HttpService::feed_stream(Transfer& t, std::uint32_t rid, Later& later) {
    if (!t.stream_waiter.done) return;
    StreamRead read;
    if (t.buffer.buffered > 0) {
        read.size = body_copy_out(t.buffer, t.stream_waiter.buffer, t.stream_waiter.count);
    } else if (t.cancelled) {
        read.error = std::string(kRequestCancelled);
    } else if (t.ended) {
        read.error = t.error;
        // Read through: nothing is left to ask about. A failure stays
        // until the page asks for its text (or leaves it alone too long).
        auto self = shared_from_this();
        if (!t.error) later.push_back([self, rid] { self->forget(rid); });
        t.touched = std::chrono::steady_clock::now();
    } else {
        return;
    }
    later.push_back([done = std::move(t.stream_waiter.done), read] { done(read); });
    t.stream_waiter = {};
}

BodyStream HttpService::open_stream(StreamTicket ticket) {
    auto self = shared_from_this();
    auto transfer = ticket.transfer;
    const auto rid = ticket.rid;
    BodyStream stream;
    stream.read = [self, transfer, rid](void* buffer, size_t count, std::function<void(StreamRead)> done) {
        Later later;
        {
            std::lock_guard lock(transfer->mutex);
            if (transfer->stream_waiter.done) {
                later.push_back([done] { done(StreamRead{0, "a body read is already waiting"}); });
            } else {
                transfer->stream_waiter = StreamWaiter{static_cast<char*>(buffer), count, std::move(done)};
                self->feed_stream(*transfer, rid, later);
            }
            self->regulate(*transfer, later);
        }
        run_all(later);
    };
    stream.abandon = [self, transfer] {
        std::function<void(StreamRead)> dropped;
        Later later;
        {
            std::lock_guard lock(transfer->mutex);
            dropped = std::move(transfer->stream_waiter.done);
            transfer->stream_waiter = {};
            self->regulate(*transfer, later);
        }
        run_all(later);
        return static_cast<bool>(dropped);
    };
    stream.close = [self, transfer, rid] { self->close_stream(rid, transfer); };
    std::lock_guard lock(transfer->mutex);
    if (transfer->head) {
        const auto status = transfer->head->status;
        stream.status = status >= 200 && status <= 599 && (status < 300 || status >= 400) ? static_cast<int>(status) : 200;
        stream.content_type = content_type_of(*transfer->head);
    }
    stream.length = transfer->length;
    return stream;
}

// The page's stream let go: a failure's text stays to be asked for, any
// other entry goes, with the transfer if it still runs.
void HttpService::close_stream(std::uint32_t rid, const std::shared_ptr<Transfer>& transfer) {
    {
        std::lock_guard lock(transfer->mutex);
        if (transfer->cancelled || (transfer->ended && transfer->error)) return;
    }
    drop(rid, transfer);
}

// Streams the page never opened are let go after a while: gives their
// requests, to be released once the service is unlocked.
std::vector<std::uint32_t> HttpService::drop_stale_tickets(std::chrono::steady_clock::time_point now) {
    std::vector<std::uint32_t> unopened;
    std::erase_if(tickets, [&](const auto& entry) {
        if (now - entry.second.stored < settings.unclaimed_lifetime) return false;
        unopened.push_back(entry.second.rid);
        return true;
    });
    return unopened;
}

void HttpService::release_unopened(const std::vector<std::uint32_t>& rids) {
    for (const auto rid : rids) {
        if (auto transfer = find(rid)) drop(rid, transfer);
        else forget(rid);
    }
}

}  // namespace kalvo::services
