/*
 * Runs HTTP requests through libcurl, each on a detached thread with its own multi handle. The
 * start function registers a Transfer and launches run, which drives run_hops and then takes the
 * transfer out of the registry. run_hops makes a fresh easy handle per hop; the curl callbacks
 * fill an Exchange with the parsed head and pass head and body to the sink, while redirects are
 * checked and followed here rather than by curl. Other threads steer a transfer only through
 * atomic flags and a wake-up.
 */
#include "host/linux/engines/http_curl.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <set>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "host/linux/engines/cookie_jar.hpp"
#include "host/linux/engines/curl_failure.hpp"
#include "host/linux/engines/curl_handles.hpp"
#include "host/platform.hpp"
#include "host/services/http_headers.hpp"
#include "host/services/http_request_rules.hpp"
#include "host/services/http_status.hpp"

namespace kalvo::host {
namespace {

using services::HeaderList;
using services::HttpHead;
using services::HttpRequest;
using services::HttpSink;
using services::UrlCheck;

// Cookies, DNS answers and TLS sessions are shared by every transfer; the
// share handle needs a lock per kind of data.
struct Shared {
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
    CookieJar jar;
    long connect_timeout = 30;
    int max_redirects = 20;
    CurlShare share;  // last, so that it goes first: its clean-up takes the locks
};

// The access mode is ignored: a plain mutex serves readers and writers alike, so shared reads also
// exclude each other.
void lock_share(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Shared*>(user)->locks[static_cast<size_t>(data)].lock();
}

void unlock_share(CURL*, curl_lock_data data, void* user) {
    static_cast<Shared*>(user)->locks[static_cast<size_t>(data)].unlock();
}

// Co-owned by the registry, its thread and the cancel function handed to the caller, so it can
// outlive the transfer's end by as long as the caller keeps that function.
struct Transfer {
    std::shared_ptr<Shared> shared;
    std::mutex mutex;  // guards `multi` against a wake-up after it was closed
    CurlMulti multi{curl_multi_init()};
    std::atomic<bool> cancelled{false};
    std::atomic<bool> resume{false};  // the body's reader has room again

    void cancel() {
        // The flag is set before the wake-up, so the loop in run_hops finds it as soon as its poll
        // returns.
        cancelled = true;
        wake();
    }
    void wake() {
        std::lock_guard lock(mutex);
        // curl_multi_wakeup may be called from another thread while the transfer's thread polls.
        // After close() the handle is null, which makes a late cancel or resume harmless.
        if (multi) curl_multi_wakeup(multi.get());
    }
    // Closes the connections (and their TLS state) on the transfer's thread.
    void close() {
        std::lock_guard lock(mutex);
        multi.reset();
    }
    ~Transfer() { close(); }
};

// Transfers still running when the program ends are stopped before the TLS
// library's own exit handlers tear it down under them. Never destroyed, so
// that a transfer thread can always reach it.
struct Running {
    std::mutex mutex;
    // Notified each time a transfer leaves the set; stop_all_at_exit waits on it.
    std::condition_variable idle;
    std::set<std::shared_ptr<Transfer>> transfers;
};

Running& running() {
    static auto* value = new Running;
    return *value;
}

void stop_all_at_exit() {
    auto& all = running();
    std::unique_lock lock(all.mutex);
    // Takes each transfer's mutex while holding the registry's. run() closes its transfer before
    // it locks the registry, so the two are never taken in the opposite order.
    for (const auto& transfer : all.transfers) transfer->cancel();
    // The wait releases the registry's mutex so that the threads can remove themselves. After two
    // seconds the exit goes on even if some have not.
    all.idle.wait_for(lock, std::chrono::seconds(2), [&] { return all.transfers.empty(); });
}

// Parse state of one request/response exchange (one hop of a redirect chain).
struct Exchange {
    Transfer* transfer = nullptr;
    HttpSink* sink = nullptr;
    CURL* easy = nullptr;
    long status = 0;
    std::string reason;
    HeaderList headers;
    bool redirect = false;
    std::string redirect_target;
    bool head_sent = false;
};

bool is_redirect(long status) {
    // Other 3xx answers, such as 304, are not followed and reach the sink as ordinary responses.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool has_header(const HeaderList& headers, std::string_view name) { return services::header_value(headers, name).has_value(); }

// Returns a view into the caller's text. Line ends are cut only at the back: " text/html \r\n"
// gives "text/html", and a bare "\r\n" gives an empty view.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// The Location header resolved against the address that answered with it.
std::string resolve_location(const Exchange& ex) {
    std::string location;
    for (const auto& [name, value] : ex.headers) {
        // The last Location wins if there are several.
        if (services::same_ignoring_case(name, "location")) location = value;
    }
    char* effective = nullptr;
    curl_easy_getinfo(ex.easy, CURLINFO_EFFECTIVE_URL, &effective);
    std::string target;
    CURLU* url = curl_url();
    // Setting a relative reference on a handle that already holds a URL resolves it: path /b/c
    // with Location "d" becomes /b/d. If any step fails the target stays empty, which run_hops
    // reports as an error.
    if (url != nullptr && effective != nullptr && curl_url_set(url, CURLUPART_URL, effective, 0) == CURLUE_OK &&
        curl_url_set(url, CURLUPART_URL, location.c_str(), 0) == CURLUE_OK) {
        curl_url_set(url, CURLUPART_FRAGMENT, nullptr, 0);
        char* text = nullptr;
        if (curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK) target = text;
        curl_free(text);
    }
    curl_url_cleanup(url);
    return target;
}

// Moves the headers out of the exchange, so it may run only once per exchange; its callers check
// head_sent first.
void deliver_head(Exchange& ex) {
    char* effective = nullptr;
    curl_easy_getinfo(ex.easy, CURLINFO_EFFECTIVE_URL, &effective);
    HttpHead head;
    head.status = ex.status;
    // HTTP/2 and later send no reason phrase, so the standard one for the status stands in.
    head.status_text = ex.reason.empty() ? std::string(services::reason_phrase(ex.status)) : ex.reason;
    head.url = effective != nullptr ? effective : "";
    head.headers = std::move(ex.headers);
    ex.head_sent = true;
    ex.sink->on_head(std::move(head));
}

// curl passes one whole header line per call, without a terminating null. Returning anything but
// the full length would abort the transfer.
size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto& ex = *static_cast<Exchange*>(user);
    const size_t length = size * count;
    if (ex.head_sent) return length;  // trailers
    std::string_view line(data, length);
    // A status line starts a new head, so headers of an interim answer do not leak into the real
    // one. "HTTP/1.1 404 Not Found" gives status 404 and reason "Not Found"; with no text after
    // the code the reason stays empty.
    if (line.rfind("HTTP/", 0) == 0) {
        ex.status = 0;
        ex.reason.clear();
        ex.headers.clear();
        const auto first = line.find(' ');
        if (first != std::string_view::npos) {
            auto rest = line.substr(first + 1);
            const auto second = rest.find(' ');
            ex.status = std::atol(std::string(rest.substr(0, second)).c_str());
            if (second != std::string_view::npos) ex.reason = std::string(trim(rest.substr(second + 1)));
        }
        return length;
    }
    // The blank line ends the head: only now are all headers known, so only now can a redirect be
    // told from a final answer.
    if (trim(line).empty()) {
        if (ex.status >= 100 && ex.status < 200) return length;  // interim answer, the real one follows
        if (is_redirect(ex.status) && has_header(ex.headers, "location")) {
            ex.redirect = true;
            ex.redirect_target = resolve_location(ex);
        } else {
            deliver_head(ex);
        }
        return length;
    }
    // A folded line continues the value before it, joined by a single space.
    if ((line.front() == ' ' || line.front() == '\t') && !ex.headers.empty()) {
        ex.headers.back().second += " ";
        ex.headers.back().second += trim(line);
        return length;
    }
    const auto colon = line.find(':');
    if (colon != std::string_view::npos) {
        // Splits at the first colon only, so a value such as "host:80" keeps its own.
        ex.headers.emplace_back(std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1))));
    }
    return length;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto& ex = *static_cast<Exchange*>(user);
    // Returning less than given stops the transfer: a redirect's own body is
    // never wanted, and a cancelled one must stop now.
    if (ex.redirect || ex.transfer->cancelled) return 0;
    // Covers a body that arrives before any blank line ended a head; the sink still gets its head
    // first.
    if (!ex.head_sent) deliver_head(ex);
    // Paused, curl keeps these bytes and hands them over again once resumed.
    if (ex.sink->flow && ex.sink->flow->is_held()) return CURL_WRITEFUNC_PAUSE;
    // The view points into curl's buffer and is valid only during this call.
    ex.sink->on_data(std::string_view(data, size * count));
    return size * count;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // Nonzero makes curl abort, which stops a cancelled transfer even while no body bytes arrive.
    return static_cast<Transfer*>(user)->cancelled ? 1 : 0;
}

// Sets up one hop. curl keeps pointers to ex, transfer, error_buffer and the returned header list
// without copying them, so all four must outlive the easy handle's use.
CurlList configure(CURL* easy, const HttpRequest& request, Exchange& ex, Transfer& transfer, char* error_buffer) {
    const Shared& shared = *transfer.shared;
    curl_easy_setopt(easy, CURLOPT_SHARE, shared.share.get());
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Following is left to run_hops, which puts each target through the redirect check and can
    // drop credentials first.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Transfers run on many threads, where curl's use of signals for time-outs would be unsafe.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, shared.connect_timeout);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_buffer);
    // Setting this option turns on the handle's cookie engine; the cookies themselves live in the
    // share.
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &ex);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &ex);
    // The progress callback is called only when this is off.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
    // With this option curl decodes the body before on_body sees it. A caller that names its own
    // encodings gets the bytes as sent.
    if (!has_header(request.headers, "accept-encoding")) curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");

    const std::string& method = request.method;
    // Tested first, so a HEAD request goes out without a body even if one was given.
    if (method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (!request.body.empty() || method == "POST" || method == "PUT" || method == "PATCH") {
        // The size must come before the body: curl copies at once, and without a size it would
        // stop at the first null byte.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, request.body.data());
        // Posting fields implies POST; this replaces only the method's name, so a PUT, or a GET
        // that has a body, still sends it.
        if (method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else if (method == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    // Headers go out as the caller wrote them (the User-Agent included); an
    // empty value needs curl's "Name;" form, and "Expect:" keeps curl from
    // waiting for a 100 answer before large bodies.
    curl_slist* list = nullptr;
    for (const auto& [name, value] : request.headers) {
        // A header "X-A" with no value becomes "X-A;", which curl sends as "X-A:"; "X-A:" itself
        // would tell curl to leave the header out.
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        list = curl_slist_append(list, line.c_str());
    }
    if (!has_header(request.headers, "expect")) list = curl_slist_append(list, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
    return CurlList(list);
}

std::string origin_of(const std::string& url) {
    const auto scheme_end = url.find("://");
    if (scheme_end == std::string::npos) return url;
    const auto path = url.find_first_of("/?#", scheme_end + 3);
    return url.substr(0, path);
}

// Method and body of the next hop, as browsers do it.
void follow(HttpRequest& request, long status, const std::string& target) {
    // A 303 turns every method but HEAD into GET, a 301 or 302 only POST, and 307 and 308 none. So
    // a PUT answered by 302 stays a PUT with its body, but answered by 303 becomes a GET.
    const bool to_get = status == 303 ? request.method != "HEAD" : (status == 301 || status == 302) && request.method == "POST";
    if (to_get) {
        request.method = "GET";
        request.body.clear();
        std::erase_if(request.headers, [](const auto& h) {
            return services::same_ignoring_case(h.first, "content-type") || services::same_ignoring_case(h.first, "content-length");
        });
    }
    // The page's credentials are for the origin it asked: another origin,
    // even one in scope, never sees them.
    if (origin_of(target) != origin_of(request.url)) {
        // Removed from the request itself, so a later hop back to the first origin does not get
        // them again.
        std::erase_if(request.headers, [](const auto& h) { return services::is_credential_header(h.first); });
    }
    // Changed last, because the origin test above needs the old address.
    request.url = target;
}

// Follows the chain to its end on the transfer's thread. Each return comes right after one on_end,
// so the sink is told of the end exactly once.
void run_hops(const std::shared_ptr<Transfer>& transfer, HttpRequest request, const UrlCheck& redirect_check,
              HttpSink& sink) {
    if (!transfer->multi) {
        sink.on_end(Result<void>::fail("could not create an HTTP transfer"));
        return;
    }
    if (sink.flow) {
        // A weak pointer, so that the flow's callback does not keep the transfer alive and a
        // release after its end does nothing.
        sink.flow->on_release([weak = std::weak_ptr<Transfer>(transfer)] {
            if (auto t = weak.lock()) {
                t->resume = true;
                t->wake();
            }
        });
    }
    for (int hop = 0;; ++hop) {
        // Each hop gets a new easy handle, so no option of the last request lingers; the multi
        // handle stays, and with it the open connections.
        CurlEasy owned_easy(curl_easy_init());
        CURL* easy = owned_easy.get();
        if (easy == nullptr) {
            sink.on_end(Result<void>::fail("could not create an HTTP transfer"));
            return;
        }
        Exchange ex;
        ex.transfer = transfer.get();
        ex.sink = &sink;
        ex.easy = easy;
        char error_buffer[CURL_ERROR_SIZE] = {};
        CurlList headers = configure(easy, request, ex, *transfer, error_buffer);
        curl_multi_add_handle(transfer->multi.get(), easy);

        std::optional<std::string> failure;
        CURLcode result = CURLE_OK;
        int running = 1;
        while (!transfer->cancelled) {
            // A handle is only ever touched from its own thread: the reader's
            // wake-up is turned into the resume here.
            if (transfer->resume.exchange(false)) curl_easy_pause(easy, CURLPAUSE_CONT);
            CURLMcode code = curl_multi_perform(transfer->multi.get(), &running);
            // Polls for at most a second, less when a socket is ready or wake() is called. A
            // wake-up that comes before the poll starts makes it return at once, so a resume set
            // after the check above is not lost.
            if (code == CURLM_OK && running != 0)
                code = curl_multi_poll(transfer->multi.get(), nullptr, 0, 1000, nullptr);
            if (code != CURLM_OK) {
                failure = curl_multi_strerror(code);
                break;
            }
            if (running == 0) break;
        }
        int queued = 0;
        // The multi handle holds a single easy handle, so the one finished message is this hop's.
        // It must be read before the handle is removed, which discards it.
        while (CURLMsg* message = curl_multi_info_read(transfer->multi.get(), &queued)) {
            if (message->msg == CURLMSG_DONE) result = message->data.result;
        }
        const std::string target = ex.redirect_target;
        // The handle leaves the multi handle before it is freed, and the
        // cookies it brought are saved once it is gone.
        curl_multi_remove_handle(transfer->multi.get(), easy);
        owned_easy.reset();
        save_cookie_jar(transfer->shared->jar, transfer->shared->share.get());
        // Only now, since the easy handle pointed at this list until it was freed.
        headers.reset();

        // Tested before any curl result, because a cancelled transfer makes the callbacks abort
        // and curl then reports an error of its own.
        if (transfer->cancelled) {
            sink.on_end(Result<void>::fail("cancelled"));
            return;
        }
        if (failure) {
            sink.on_end(Result<void>::fail(std::move(*failure)));
            return;
        }
        // Tested before result: on_body refuses a redirect's body, so curl may report a write
        // error for a hop that went as planned.
        if (ex.redirect) {
            if (target.empty()) {
                sink.on_end(Result<void>::fail("redirect without a usable Location"));
                return;
            }
            // With a limit of 20, hops 0 to 19 may redirect; a redirect from hop 20 gives 21 > 20
            // and fails, after 21 requests.
            if (hop + 1 > transfer->shared->max_redirects) {
                sink.on_end(Result<void>::fail("too many redirects"));
                return;
            }
            if (auto allowed = redirect_check(target); !allowed) {
                sink.on_end(std::move(allowed));
                return;
            }
            follow(request, ex.status, target);
            continue;
        }
        if (result != CURLE_OK) {
            sink.on_end(Result<void>::fail(curl_failure_text(result, request.url, error_buffer)));
            return;
        }
        // Makes sure that a successful end always comes after a head.
        if (!ex.head_sent) deliver_head(ex);
        sink.on_end(Result<void>::ok());
        return;
    }
}

void run(std::shared_ptr<Transfer> transfer, HttpRequest request, UrlCheck redirect_check, HttpSink sink) {
    run_hops(transfer, std::move(request), redirect_check, sink);
    // Closed before the transfer leaves the registry, because stop_all_at_exit takes an empty set
    // to mean that no connection is left.
    transfer->close();
    auto& all = running();
    std::lock_guard lock(all.mutex);
    all.transfers.erase(transfer);
    all.idle.notify_all();
}

}  // namespace

// Several engines may be made: global set-up and the exit handler happen once per process, while
// share, jar and limits belong to each engine.
services::HttpStart make_curl_engine(const CurlEngineSettings& settings) {
    static std::once_flag once;
    std::call_once(once, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        std::atexit(stop_all_at_exit);  // after the TLS library's handlers, so it runs before them
    });

    auto shared = std::make_shared<Shared>();
    shared->jar.file = settings.cookie_file;
    shared->connect_timeout = settings.connect_timeout_seconds;
    shared->max_redirects = settings.max_redirects;
    shared->share.reset(curl_share_init());
    CURLSH* share = shared->share.get();
    curl_share_setopt(share, CURLSHOPT_LOCKFUNC, lock_share);
    curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, unlock_share);
    // A raw pointer is enough: Shared owns the share handle, which therefore never outlives it.
    curl_share_setopt(share, CURLSHOPT_USERDATA, shared.get());
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);

    // After the lock functions are set, since loading already works through the share.
    load_cookie_jar(shared->jar, share);

    return [shared](HttpRequest request, UrlCheck redirect_check, HttpSink sink) -> std::function<void()> {
        auto transfer = std::make_shared<Transfer>();
        transfer->shared = shared;
        {
            auto& all = running();
            std::lock_guard lock(all.mutex);
            // Registered before the thread starts, so that run() finds its entry to erase and an
            // exit in between still sees the transfer.
            all.transfers.insert(transfer);
        }
        std::thread(run, transfer, std::move(request), std::move(redirect_check), std::move(sink)).detach();
        // Only asks for the stop and returns at once; if the transfer is still running, the sink
        // hears of it later, on the transfer's thread.
        return [transfer] { transfer->cancel(); };
    };
}

services::HttpStart http_engine(const std::filesystem::path& cookie_file) {
    CurlEngineSettings settings;
    settings.cookie_file = cookie_file;
    return make_curl_engine(settings);
}

}  // namespace kalvo::host
