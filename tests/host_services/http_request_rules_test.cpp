// What the page may not put into a request of the HTTP service, how many
// transfers it runs at once, and the unopened bodies it holds for it.
#include <gtest/gtest.h>

#include <algorithm>

#include "host/services/http_args.hpp"
#include "host/services/http_request_rules.hpp"
#include "host/services/http_service.hpp"
#include "support/answers.hpp"

namespace kalvo {
namespace {

using nlohmann::json;

// Runs the argument parser alone, with no service or transfer. An empty string means that the
// request was accepted.
std::string refusal_of(const json& request) {
    auto parsed = services::read_fetch_args(request);
    return parsed ? "" : parsed.error;
}

TEST(HttpRequestRules, HeadersAndMethodsABrowserForbidsAreRefused) {
    const std::string url = "http://127.0.0.1:4000/x";
    // Names match in whatever letter case they come, yet the refusal repeats the page's own
    // spelling, as HOST and transfer-encoding show.
    for (const char* name : {"Content-Length", "transfer-encoding", "HOST", "Connection", "Upgrade", "Keep-Alive",
                             "TE", "Trailer", "Expect", "Cookie", "Origin", "Referer", "Proxy-Authorization",
                             "Sec-Fetch-Site", "Via"}) {
        EXPECT_EQ(refusal_of({{"url", url}, {"method", "POST"}, {"headers", {{name, "0"}}}}),
                  std::string("forbidden header: ") + name + " cannot be set by the page")
            << name;
    }
    // This header is judged by its value: one forbidden method in the comma-separated list, here
    // TRACE after get, is enough, while PATCH passes below. It also covers headers given as a list
    // of pairs; json::array is spelled out because plain braces would make an object.
    EXPECT_EQ(refusal_of({{"url", url}, {"headers", json::array({json::array({"X-HTTP-Method-Override", "get, TRACE"})})}}),
              "forbidden header: X-HTTP-Method-Override cannot be set by the page");
    // Unlike a header name, the method comes back in upper case: trace is refused as TRACE.
    for (const char* method : {"CONNECT", "trace", "Track"}) {
        EXPECT_EQ(refusal_of({{"url", url}, {"method", method}}),
                  "forbidden method: " + std::string(method == std::string("CONNECT") ? "CONNECT"
                                                     : method == std::string("trace") ? "TRACE" : "TRACK") +
                      " cannot be used by the page");
    }
    // What the page sends every day passes.
    for (const json& headers : {json{{"Content-Type", "application/json"}, {"X-Device-Token", "t"}},
                                json{{"Accept", "*/*"}, {"User-Agent", "Kalvo"}, {"X-HTTP-Method-Override", "PATCH"}}}) {
        EXPECT_TRUE(services::read_fetch_args({{"url", url}, {"method", "PUT"}, {"headers", headers}, {"body", "{}"}}))
            << headers.dump();
    }
}

// An engine whose transfers never answer, as a stalled server's would not.
struct StalledEngine {
    std::vector<std::string> started;  // the URLs, in the order their transfers began
    int cancelled = 0;
    // The sink is dropped, so these transfers never report a head, data or an end, and cancelling
    // is the one way to free their slots. The lambdas keep a pointer to this engine, so it must
    // outlive the service; the tests declare it first for that reason.
    services::HttpStart start() {
        return [this](services::HttpRequest request, services::UrlCheck, services::HttpSink) {
            started.push_back(request.url);
            return std::function<void()>([this] { ++cancelled; });
        };
    }
};

// Fits commands that answer without the transfer's help, such as fetch, which gives its rid even
// when the request has to wait. A fetch_send on a stalled transfer has no answer to collect, so
// the next test calls http_command itself.
testing::Answer run(services::HttpService& service, const std::string& command, const json& args) {
    testing::Pending pending;
    services::http_command(service, command, args, {}, [](const std::string&) { return Result<void>::ok(); },
                           pending.reply());
    return pending.get();
}

std::shared_ptr<services::HttpService> stalled_service(StalledEngine& engine, const services::HttpSlotLimits& limits) {
    services::HttpServiceSettings settings;
    settings.start = engine.start();
    settings.body_path = "kalvo://localhost/__kalvo/http-body/";
    settings.slots = limits;
    return services::make_http_service(std::move(settings));
}

TEST(HttpRequestRules, TransfersPastTheLimitWaitTheirTurn) {
    StalledEngine engine;
    // Of the five requests, 0 to 2 start at once and 3 and 4 fill the two waiting places, so a
    // sixth is refused. No slot is set aside for high priority.
    auto service = stalled_service(engine, {.max_active = 3, .max_low = 3, .kept_for_high = 0, .max_waiting = 2});
    std::vector<json> rids;
    for (int i = 0; i < 5; ++i) {
        auto answer = run(*service, "fetch", {{"url", "http://127.0.0.1:4000/" + std::to_string(i)}});
        ASSERT_TRUE(answer.ok) << i << ": " << answer.value.dump();
        rids.push_back(answer.value);
    }
    EXPECT_EQ(engine.started.size(), 3u);
    // Its answer is awaited as any other's is.
    testing::Pending waiting_head;
    services::http_command(*service, "fetch_send", {{"rid", rids[4]}}, {},
                           [](const std::string&) { return Result<void>::ok(); }, waiting_head.reply());
    EXPECT_FALSE(waiting_head.ready());
    auto refused = run(*service, "fetch", {{"url", "http://127.0.0.1:4000/5"}});
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.value, "too many requests at once: at most 2 may wait for their turn");

    // A waiting request cancelled never starts, and its send is answered.
    run(*service, "fetch_cancel", {{"rid", rids[4]}});
    EXPECT_EQ(waiting_head.get().value, "Request cancelled");
    // Request 4 has left the queue, so the freed slot goes to 3. The count of 1 shows that the
    // engine is told of this running transfer and was not told of request 4, which had never
    // started.
    run(*service, "fetch_cancel", {{"rid", rids[0]}});
    EXPECT_EQ(engine.cancelled, 1);
    ASSERT_EQ(engine.started.size(), 4u);
    EXPECT_EQ(engine.started.back(), "http://127.0.0.1:4000/3");
    // Nobody waits any more, so the slot stays free until the request for /6 takes it at once.
    run(*service, "fetch_cancel", {{"rid", rids[1]}});
    EXPECT_EQ(engine.started.size(), 4u);
    EXPECT_TRUE(run(*service, "fetch", {{"url", "http://127.0.0.1:4000/6"}}).ok);
    EXPECT_EQ(engine.started.size(), 5u);
}

TEST(HttpRequestRules, DocumentDownloadsLeaveTheOtherRequestsTheirShare) {
    StalledEngine engine;
    // Low requests may hold two of the four slots, and the last free one is kept for high. So
    // everything below high can fill three slots together: doc1, doc2 and rest1 do so, and then
    // doc3 and rest2 wait while the probe still starts.
    auto service = stalled_service(engine, {.max_active = 4, .max_low = 2, .kept_for_high = 1, .max_waiting = 16});
    const auto fetch = [&](const std::string& name, const char* priority) {
        json args{{"url", "http://127.0.0.1:4000/" + name}};
        // A null priority leaves the key out, so both the default and the explicit auto are
        // covered.
        if (priority != nullptr) args["priority"] = priority;
        auto answer = run(*service, "fetch", args);
        EXPECT_TRUE(answer.ok) << name;
        return answer.value;
    };
    const auto started = [&](const std::string& name) {
        return std::find(engine.started.begin(), engine.started.end(), "http://127.0.0.1:4000/" + name) != engine.started.end();
    };
    const auto doc1 = fetch("doc1", "low");
    fetch("doc2", "low");
    fetch("doc3", "low");
    EXPECT_TRUE(started("doc1") && started("doc2"));
    EXPECT_FALSE(started("doc3")) << "past the downloads' share";
    const auto rest1 = fetch("rest1", nullptr);
    EXPECT_TRUE(started("rest1"));
    fetch("rest2", "auto");
    EXPECT_FALSE(started("rest2")) << "the last slot is kept for the probe";
    const auto probe = fetch("probe", "high");
    EXPECT_TRUE(started("probe"));

    // A freed slot goes to the oldest waiting request that may take it; the
    // one kept for the probe goes to no other.
    run(*service, "fetch_cancel", {{"rid", probe}});
    // doc1, doc2 and rest1 still hold three slots, so the free fourth stays empty although two
    // requests wait.
    EXPECT_FALSE(started("rest2"));
    run(*service, "fetch_cancel", {{"rid", rest1}});
    // doc3 has waited longer, but doc1 and doc2 still use up the low share, so it is passed over
    // for rest2.
    EXPECT_TRUE(started("rest2"));
    EXPECT_FALSE(started("doc3"));
    run(*service, "fetch_cancel", {{"rid", doc1}});
    // With doc1 gone, doc2 is the one low transfer left, and doc3 may start.
    EXPECT_TRUE(started("doc3"));
    EXPECT_EQ(engine.started.size(), 6u);
}

TEST(HttpRequestRules, BodyStreamsNobodyOpensAreLetGo) {
    services::HttpSink sink;
    services::HttpServiceSettings settings;
    // The engine hands its sink to the test, which then plays the server's part.
    settings.start = [&sink](services::HttpRequest, services::UrlCheck, services::HttpSink given) {
        sink = std::move(given);
        return std::function<void()>([] {});
    };
    settings.body_path = "kalvo://localhost/__kalvo/http-body/";
    auto service = services::make_http_service(std::move(settings));
    auto rid = run(*service, "fetch", {{"url", "http://127.0.0.1:4000/a"}});
    services::HttpHead head;
    head.status = 200;
    // The whole transfer is over before fetch_send asks for it, so the service has to keep the
    // head and the body until then.
    sink.on_head(head);
    sink.on_data("abc");
    sink.on_end(Result<void>::ok());
    ASSERT_TRUE(run(*service, "fetch_send", {{"rid", rid.value}}).ok);
    // With the stream encoding the answer holds an address to read the body from, not the bytes
    // themselves.
    auto answer = run(*service, "fetch_read_body", {{"rid", rid.value}, {"encoding", "stream"}});
    ASSERT_TRUE(answer.ok);
    const auto path = answer.value["stream"].get<std::string>();
    // 32 hexadecimal digits from the cryptographic source name each stream.
    const auto token = path.substr(std::string("kalvo://localhost/__kalvo/http-body/").size());
    EXPECT_EQ(token.size(), 32u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
    // The clock value is passed in, so the stream grows stale without a sleep.
    services::http_drop_stale(*service, std::chrono::steady_clock::now() + std::chrono::seconds(61));
    EXPECT_FALSE(services::http_open_stream(*service, path));
    // The request goes along with its stream, so a page that never opens the body leaves nothing
    // held.
    EXPECT_EQ(services::http_requests_held(*service), 0u);
}

}  // namespace
}  // namespace kalvo
