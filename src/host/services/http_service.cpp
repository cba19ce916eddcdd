#include "host/services/http_service.hpp"

#include <strings.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include "host/services/body_buffer.hpp"
#include "host/services/http_args.hpp"
#include "host/services/http_slots.hpp"
#include "host/services/random_token.hpp"

namespace kalvo::services {
namespace {

using Later = std::vector<std::function<void()>>;

void run_all(Later& later) {
    for (auto& action : later) action();
}

// A stream read waiting for bytes (see BodyStream::read).
struct StreamWaiter {
    char* buffer = nullptr;
    size_t count = 0;
    std::function<void(StreamRead)> done;
};

HttpPriority read_priority(const nlohmann::json& args) {
    auto priority = args.find("priority");
    if (priority == args.end() || !priority->is_string()) return HttpPriority::normal;
    if (*priority == "high") return HttpPriority::high;
    if (*priority == "low") return HttpPriority::low;
    return HttpPriority::normal;
}

struct Transfer {
    std::mutex mutex;
    std::optional<HttpHead> head;
    std::optional<std::uint64_t> length;  // the announced length of the bytes as they arrive
    BodyBuffer buffer;
    bool streamed = false;  // the body goes to the page as one stream
    StreamWaiter stream_waiter;
    bool ended = false;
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

// The announced length, when the bytes will arrive as sent (not decoded).
std::optional<std::uint64_t> announced_length(const HttpHead& head) {
    std::optional<std::uint64_t> length;
    for (const auto& [name, value] : head.headers) {
        if (name.size() == 16 && strncasecmp(name.c_str(), "content-encoding", 16) == 0 &&
            strcasecmp(value.c_str(), "identity") != 0)
            return std::nullopt;
        if (name.size() == 14 && strncasecmp(name.c_str(), "content-length", 14) == 0) {
            char* end = nullptr;
            const auto value_number = std::strtoull(value.c_str(), &end, 10);
            if (end != value.c_str() && *end == '\0') length = value_number;
        }
    }
    return length;
}

std::string content_type_of(const HttpHead& head) {
    for (const auto& [name, value] : head.headers) {
        if (strcasecmp(name.c_str(), "content-type") == 0) return value;
    }
    return "application/octet-stream";
}

nlohmann::json head_json(const HttpHead& head, std::uint32_t rid) {
    nlohmann::json headers = nlohmann::json::array();
    for (const auto& [name, value] : head.headers) headers.push_back({name, value});
    return {{"status", head.status}, {"statusText", head.status_text}, {"url", head.url}, {"headers", headers}, {"rid", rid}};
}

std::optional<std::uint32_t> read_rid(const nlohmann::json& args) {
    if (!args.is_object()) return std::nullopt;
    auto rid = args.find("rid");
    if (rid == args.end() || !rid->is_number_integer()) return std::nullopt;
    const auto value = rid->get<std::int64_t>();
    if (value < 0 || value > UINT32_MAX) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

}  // namespace

struct HttpService : std::enable_shared_from_this<HttpService> {
    HttpServiceSettings settings;
    std::mutex mutex;
    std::uint32_t next_rid = 1;
    std::map<std::uint32_t, std::shared_ptr<Transfer>> transfers;
    std::map<std::string, StreamTicket, std::less<>> tickets;
    HttpSlots slots;
    std::shared_ptr<std::atomic<size_t>> buffered = std::make_shared<std::atomic<size_t>>(0);

    // Streams the page never opened are let go after a while: gives their
    // requests, to be released once the service is unlocked.
    std::vector<std::uint32_t> drop_stale_tickets(std::chrono::steady_clock::time_point now) {
        std::vector<std::uint32_t> unopened;
        std::erase_if(tickets, [&](const auto& entry) {
            if (now - entry.second.stored < settings.unclaimed_lifetime) return false;
            unopened.push_back(entry.second.rid);
            return true;
        });
        return unopened;
    }

    std::shared_ptr<Transfer> find(std::uint32_t rid) {
        std::lock_guard lock(mutex);
        auto it = transfers.find(rid);
        return it == transfers.end() ? nullptr : it->second;
    }

    void forget(std::uint32_t rid) {
        std::lock_guard lock(mutex);
        transfers.erase(rid);
        slots_forget(slots, rid);
    }

    // Gives the transfer's slot back, once; call with the transfer locked.
    void release_slot(Transfer& t, Later& later) {
        if (!t.holds_slot.exchange(false)) return;
        auto self = shared_from_this();
        later.push_back([self, priority = t.priority] { self->slot_freed(priority); });
    }

    void slot_freed(HttpPriority priority) {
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
    void begin(std::uint32_t rid, const std::shared_ptr<Transfer>& transfer) {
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

    // Counts the transfer's buffered bytes in the total and holds or
    // releases its flow: a body the page is not reading stops being read
    // once it holds its share or the total is reached, and is read on once
    // the page takes from it (to half its share, so that the transfer does
    // not stop and go at every read). Call with the transfer locked.
    void regulate(Transfer& t, Later& later) {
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
    void regulate_held() {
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

    // Gives a waiting stream read what has come; call with the transfer locked.
    void feed_stream(Transfer& t, std::uint32_t rid, Later& later) {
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

    HttpSink sink_for(const std::shared_ptr<Transfer>& transfer, std::uint32_t rid) {
        auto self = shared_from_this();
        HttpSink sink;
        sink.flow = transfer->flow;
        sink.on_head = [transfer, rid](HttpHead head) {
            Reply waiter;
            {
                std::lock_guard lock(transfer->mutex);
                if (transfer->cancelled) return;
                transfer->length = announced_length(head);
                if (transfer->length) transfer->buffer.reserve = static_cast<size_t>(*transfer->length);
                transfer->head = head;
                waiter = std::move(transfer->head_waiter);
                transfer->head_waiter = nullptr;
                if (waiter) transfer->touched = std::chrono::steady_clock::now();
            }
            if (waiter) reply_ok(waiter, head_json(head, rid));
        };
        sink.on_data = [self, transfer, rid](std::string_view bytes) {
            Later later;
            {
                std::lock_guard lock(transfer->mutex);
                if (transfer->cancelled) return;
                body_append(transfer->buffer, bytes);
                if (transfer->streamed) self->feed_stream(*transfer, rid, later);
                self->regulate(*transfer, later);
            }
            run_all(later);
        };
        sink.on_end = [self, transfer, rid](std::optional<std::string> error) {
            Later later;
            {
                std::lock_guard lock(transfer->mutex);
                if (transfer->cancelled) return;
                self->release_slot(*transfer, later);
                transfer->ended = true;
                transfer->error = std::move(error);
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

    void fetch(const nlohmann::json& args, const std::vector<std::vector<std::uint8_t>>& binary, const UrlCheck& check,
               const Reply& reply) {
        auto parsed = read_fetch_args(args, binary);
        if (auto* error = std::get_if<std::string>(&parsed)) return reply_error(reply, *error);
        auto request = std::get<HttpRequest>(std::move(parsed));
        if (auto refusal = check(request.url)) return reply_error(reply, *refusal);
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

    void send(std::uint32_t rid, const Reply& reply) {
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

    // The whole body as one address of the app's scheme. Asked again once
    // the stream failed, it answers the failure's text.
    void hand_stream(Transfer& t, std::uint32_t rid, const std::shared_ptr<Transfer>& transfer, Later& later,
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

    void read_body(std::uint32_t rid, const Reply& reply) {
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

    // Stops the transfer and lets go of its bytes; gives the waiters to fail.
    struct Stopped {
        Reply head_waiter;
        std::function<void(StreamRead)> stream_waiter;
        std::function<void()> stop;
        Later later;
    };
    Stopped stop_transfer(Transfer& t) {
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

    void cancel(std::uint32_t rid) {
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
    void drop(std::uint32_t rid, const std::shared_ptr<Transfer>& transfer) {
        forget(rid);
        auto stopped = stop_transfer(*transfer);
        if (stopped.stop) stopped.stop();
        run_all(stopped.later);
    }

    // The page's stream let go: a failure's text stays to be asked for, any
    // other entry goes, with the transfer if it still runs.
    void close_stream(std::uint32_t rid, const std::shared_ptr<Transfer>& transfer) {
        {
            std::lock_guard lock(transfer->mutex);
            if (transfer->cancelled || (transfer->ended && transfer->error)) return;
        }
        drop(rid, transfer);
    }

    BodyStream open_stream(StreamTicket ticket) {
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

    void release_unopened(const std::vector<std::uint32_t>& rids) {
        for (const auto rid : rids) {
            if (auto transfer = find(rid)) drop(rid, transfer);
            else forget(rid);
        }
    }

    // Requests the page has left alone for longer than the unclaimed lifetime: a
    // body it never reads, a failure it never asks about. A request the page
    // waits on, or whose stream it has open, is not among them.
    void drop_left_alone(std::chrono::steady_clock::time_point now) {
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
};

std::shared_ptr<HttpService> make_http_service(HttpServiceSettings settings) {
    auto service = std::make_shared<HttpService>();
    service->settings = std::move(settings);
    service->slots.limits = service->settings.slots;
    return service;
}

bool http_command(HttpService& service, std::string_view command, const nlohmann::json& args,
                  const std::vector<std::vector<std::uint8_t>>& binary, const UrlCheck& scope_check, const Reply& reply) {
    if (command == "fetch") {
        service.fetch(args, binary, scope_check, reply);
        return true;
    }
    const bool known = command == "fetch_send" || command == "fetch_read_body" || command == "fetch_cancel" ||
                       command == "fetch_cancel_body";
    if (!known) return false;
    const auto rid = read_rid(args);
    if (!rid) {
        reply_error(reply, std::string(command) + " needs a request id (rid)");
        return true;
    }
    if (command == "fetch_send") {
        service.send(*rid, reply);
    } else if (command == "fetch_read_body") {
        service.read_body(*rid, reply);
    } else {
        service.cancel(*rid);
        reply_ok(reply, nullptr);
    }
    return true;
}

std::optional<BodyStream> http_open_stream(HttpService& service, std::string_view path) {
    const std::string_view prefix = service.settings.body_path;
    if (path.substr(0, prefix.size()) != prefix) return std::nullopt;
    const auto token = path.substr(prefix.size());
    StreamTicket ticket;
    {
        std::lock_guard lock(service.mutex);
        auto it = service.tickets.find(token);
        if (it == service.tickets.end()) return std::nullopt;
        ticket = std::move(it->second);
        service.tickets.erase(it);
    }
    return service.open_stream(std::move(ticket));
}

void http_drop_stale(HttpService& service, std::chrono::steady_clock::time_point now) {
    std::vector<std::uint32_t> unopened;
    {
        std::lock_guard lock(service.mutex);
        unopened = service.drop_stale_tickets(now);
    }
    service.release_unopened(unopened);
    service.drop_left_alone(now);
    // Should a release have been missed, held transfers read on here.
    service.regulate_held();
}

size_t http_requests_held(HttpService& service) {
    std::lock_guard lock(service.mutex);
    return service.transfers.size();
}

size_t http_bytes_buffered(HttpService& service) { return service.buffered->load(); }

}  // namespace kalvo::services
