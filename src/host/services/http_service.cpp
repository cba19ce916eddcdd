#include "host/services/http_service.hpp"

#include <deque>
#include <map>
#include <mutex>
#include <atomic>
#include <chrono>
#include <vector>

#include "host/services/http_args.hpp"
#include "host/services/random_token.hpp"

namespace kalvo::services {
namespace {

using Later = std::vector<std::function<void()>>;

// How a chunk reaches the page: bytes served once from the app's scheme, a
// base64 text inside the answer, or a JSON array of numbers.
enum class BodyEncoding { scheme, base64, array };

constexpr size_t kPartBytes = 1 << 20;

void run_all(Later& later) {
    for (auto& action : later) action();
}

struct Transfer {
    std::mutex mutex;
    std::optional<HttpHead> head;
    std::string buffer;
    bool ended = false;
    bool cancelled = false;
    std::optional<std::string> error;
    Reply head_waiter;
    Reply body_waiter;
    BodyEncoding body_encoding = BodyEncoding::scheme;
    std::function<void()> cancel;
    std::atomic<bool> holds_slot{true};  // counted among the transfers in progress
};

// A part of a chunk waiting for the page to fetch it from the app's scheme.
struct BodyPart {
    std::string bytes;
    std::chrono::steady_clock::time_point stored;
};

nlohmann::json head_json(const HttpHead& head, std::uint32_t rid) {
    nlohmann::json headers = nlohmann::json::array();
    for (const auto& [name, value] : head.headers) headers.push_back({name, value});
    return {{"status", head.status}, {"statusText", head.status_text}, {"url", head.url}, {"headers", headers}, {"rid", rid}};
}

std::string encode_base64(const std::string& bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const auto n = (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16) |
                       (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
        text += alphabet[(n >> 18) & 63];
        text += alphabet[(n >> 12) & 63];
        text += alphabet[(n >> 6) & 63];
        text += alphabet[n & 63];
    }
    if (i < bytes.size()) {
        const bool two = i + 1 < bytes.size();
        const auto n = (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16) |
                       (two ? static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 : 0U);
        text += alphabet[(n >> 18) & 63];
        text += alphabet[(n >> 12) & 63];
        text += two ? alphabet[(n >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

// {"encoding": "scheme" | "base64" | "array"}; the older {"binary": false}
// means "array". Unknown words fall back to the scheme.
BodyEncoding read_encoding(const nlohmann::json& args) {
    if (args.contains("encoding") && args["encoding"].is_string()) {
        const auto& word = args["encoding"].get_ref<const std::string&>();
        if (word == "base64") return BodyEncoding::base64;
        if (word == "array") return BodyEncoding::array;
        return BodyEncoding::scheme;
    }
    if (args.contains("binary") && args["binary"].is_boolean() && !args["binary"].get<bool>()) return BodyEncoding::array;
    return BodyEncoding::scheme;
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
    std::map<std::string, BodyPart, std::less<>> chunks;
    std::atomic<size_t> active{0};  // transfers in progress (each holds a thread)

    void release_slot(Transfer& t) {
        if (t.holds_slot.exchange(false)) --active;
    }

    // Parts the page never fetched are let go after a while.
    void drop_stale_parts(std::chrono::steady_clock::time_point now) {
        std::erase_if(chunks, [&](const auto& entry) { return now - entry.second.stored >= settings.part_lifetime; });
    }
    std::deque<std::uint32_t> unread;  // finished, body not being read, oldest first

    void note_unread(std::uint32_t rid) {
        std::lock_guard lock(mutex);
        unread.push_back(rid);
        while (unread.size() > settings.max_unread) {
            const auto oldest = unread.front();
            unread.pop_front();
            transfers.erase(oldest);
        }
    }

    void read_started(std::uint32_t rid) {
        std::lock_guard lock(mutex);
        std::erase(unread, rid);
    }

    std::shared_ptr<Transfer> find(std::uint32_t rid) {
        std::lock_guard lock(mutex);
        auto it = transfers.find(rid);
        return it == transfers.end() ? nullptr : it->second;
    }

    void forget(std::uint32_t rid) {
        std::lock_guard lock(mutex);
        transfers.erase(rid);
    }

    nlohmann::json chunk_json(std::string bytes, BodyEncoding encoding) {
        const auto size = bytes.size();
        if (encoding == BodyEncoding::base64) {
            return {{"done", false}, {"size", size}, {"base64", encode_base64(bytes)}};
        }
        if (encoding == BodyEncoding::array) {
            nlohmann::json array = nlohmann::json::array();
            array.get_ref<nlohmann::json::array_t&>().reserve(size);
            for (char c : bytes) array.push_back(static_cast<unsigned char>(c));
            return {{"done", false}, {"size", size}, {"bytes", std::move(array)}};
        }
        // A large chunk is served as several parts, which the page fetches
        // at once: the scheme's reads are small, so parts in parallel pass
        // faster than one long answer.
        nlohmann::json paths = nlohmann::json::array();
        const auto now = std::chrono::steady_clock::now();
        std::lock_guard lock(mutex);
        drop_stale_parts(now);
        for (size_t at = 0; at < size || at == 0; at += kPartBytes) {
            std::string token = random_token();
            paths.push_back(settings.body_path + token);
            chunks.emplace(std::move(token), BodyPart{bytes.substr(at, kPartBytes), now});
            if (size == 0) break;
        }
        return {{"done", false}, {"size", size}, {"paths", std::move(paths)}};
    }

    // Answers a waiting body read from what the transfer holds; call with the
    // transfer locked, the answer itself goes into `later`.
    void answer_body(Transfer& t, std::uint32_t rid, Later& later) {
        Reply waiter = std::move(t.body_waiter);
        t.body_waiter = nullptr;
        if (!t.buffer.empty()) {
            auto self = shared_from_this();
            later.push_back([self, waiter, bytes = std::move(t.buffer), encoding = t.body_encoding]() mutable {
                reply_ok(waiter, self->chunk_json(std::move(bytes), encoding));
            });
            t.buffer.clear();
            return;
        }
        auto self = shared_from_this();
        later.push_back([self, rid] { self->forget(rid); });
        if (t.error) {
            later.push_back([waiter, text = *t.error] { reply_error(waiter, text); });
        } else {
            later.push_back([waiter] { reply_ok(waiter, {{"done", true}, {"size", 0}}); });
        }
    }

    HttpSink sink_for(const std::shared_ptr<Transfer>& transfer, std::uint32_t rid) {
        auto self = shared_from_this();
        HttpSink sink;
        sink.on_head = [transfer, rid](HttpHead head) {
            Reply waiter;
            {
                std::lock_guard lock(transfer->mutex);
                if (transfer->cancelled) return;
                transfer->head = head;
                waiter = std::move(transfer->head_waiter);
                transfer->head_waiter = nullptr;
            }
            if (waiter) reply_ok(waiter, head_json(head, rid));
        };
        sink.on_data = [self, transfer, rid](std::string_view bytes) {
            Later later;
            {
                std::lock_guard lock(transfer->mutex);
                if (transfer->cancelled) return;
                transfer->buffer.append(bytes);
                if (transfer->body_waiter && transfer->buffer.size() >= self->settings.chunk_bytes) {
                    self->answer_body(*transfer, rid, later);
                }
            }
            run_all(later);
        };
        sink.on_end = [self, transfer, rid](std::optional<std::string> error) {
            Later later;
            {
                std::lock_guard lock(transfer->mutex);
                if (transfer->cancelled) return;
                self->release_slot(*transfer);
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
                } else if (transfer->body_waiter) {
                    self->answer_body(*transfer, rid, later);
                } else {
                    later.push_back([self, rid] { self->note_unread(rid); });
                }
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
        if (active.fetch_add(1) >= settings.max_active) {
            --active;
            return reply_error(reply, "too many requests at once: at most " + std::to_string(settings.max_active) +
                                          " may be in progress");
        }
        auto transfer = std::make_shared<Transfer>();
        std::uint32_t rid = 0;
        {
            std::lock_guard lock(mutex);
            rid = next_rid++;
            transfers.emplace(rid, transfer);
        }
        // The transfer holds its own lock while its canceller is set, so that
        // a head or an end arriving at once waits for it.
        {
            std::lock_guard lock(transfer->mutex);
            transfer->cancel = settings.start(std::move(request), check, sink_for(transfer, rid));
        }
        reply_ok(reply, rid);
    }

    void send(std::uint32_t rid, const Reply& reply) {
        auto transfer = find(rid);
        if (!transfer) return reply_error(reply, "unknown request");
        std::optional<nlohmann::json> answer;
        std::optional<std::string> failure;
        {
            std::lock_guard lock(transfer->mutex);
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

    void read_body(std::uint32_t rid, BodyEncoding encoding, const Reply& reply) {
        auto transfer = find(rid);
        if (!transfer) return reply_error(reply, "unknown request");
        read_started(rid);
        Later later;
        {
            std::lock_guard lock(transfer->mutex);
            if (!transfer->head) {
                later.push_back([reply] { reply_error(reply, "the response has not arrived yet"); });
            } else if (transfer->body_waiter) {
                later.push_back([reply] { reply_error(reply, "a body read is already waiting"); });
            } else {
                transfer->body_waiter = reply;
                transfer->body_encoding = encoding;
                if (transfer->ended || transfer->buffer.size() >= settings.chunk_bytes) answer_body(*transfer, rid, later);
            }
        }
        run_all(later);
    }

    void cancel(std::uint32_t rid) {
        std::shared_ptr<Transfer> transfer;
        {
            std::lock_guard lock(mutex);
            auto it = transfers.find(rid);
            if (it == transfers.end()) return;
            transfer = it->second;
            transfers.erase(it);
        }
        Reply head_waiter;
        Reply body_waiter;
        std::function<void()> stop;
        {
            std::lock_guard lock(transfer->mutex);
            transfer->cancelled = true;
            release_slot(*transfer);
            transfer->buffer.clear();
            transfer->buffer.shrink_to_fit();
            head_waiter = std::move(transfer->head_waiter);
            body_waiter = std::move(transfer->body_waiter);
            transfer->head_waiter = nullptr;
            transfer->body_waiter = nullptr;
            stop = transfer->cancel;
        }
        if (stop) stop();
        if (head_waiter) reply_error(head_waiter, kRequestCancelled);
        if (body_waiter) reply_error(body_waiter, kRequestCancelled);
    }
};

std::shared_ptr<HttpService> make_http_service(HttpServiceSettings settings) {
    auto service = std::make_shared<HttpService>();
    service->settings = std::move(settings);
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
        service.read_body(*rid, read_encoding(args), reply);
    } else {
        service.cancel(*rid);
        reply_ok(reply, nullptr);
    }
    return true;
}

std::optional<std::string> http_take_chunk(HttpService& service, std::string_view path) {
    const std::string_view prefix = service.settings.body_path;
    if (path.substr(0, prefix.size()) != prefix) return std::nullopt;
    const auto token = path.substr(prefix.size());
    std::lock_guard lock(service.mutex);
    service.drop_stale_parts(std::chrono::steady_clock::now());
    auto it = service.chunks.find(token);
    if (it == service.chunks.end()) return std::nullopt;
    std::string bytes = std::move(it->second.bytes);
    service.chunks.erase(it);
    return bytes;
}

}  // namespace kalvo::services

namespace kalvo::services {

void http_drop_stale_parts(HttpService& service, std::chrono::steady_clock::time_point now) {
    std::lock_guard lock(service.mutex);
    service.drop_stale_parts(now);
}

}  // namespace kalvo::services
