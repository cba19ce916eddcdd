/*
 * Runs the HTTP service with the curl engine against small loopback servers and checks what a page
 * would get back. A request goes through three commands in order: fetch checks the arguments and
 * scope and answers a request id, fetch_send answers the head, and fetch_read_body answers the
 * address of a stream that can be opened once. Client wraps these steps for the tests, while the
 * server handlers record or shape the traffic on the other side. Later tests slow down or abandon
 * the reading to check the bounds on buffered bytes and the dropping of stale requests. The last
 * test calls the argument parser alone, with no server.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <thread>

#include "host/linux/engines/http_curl.hpp"
#include "host/services/http_args.hpp"
#include "host/services/http_service.hpp"
#include "support/answers.hpp"
#include "support/body_reader.hpp"
#include "support/fresh_folder.hpp"
#include "support/loopback_server.hpp"

namespace kalvo {
namespace {

using nlohmann::json;
using testing::LoopbackServer;
using testing::Pending;
using testing::response;

std::filesystem::path fresh_http_folder(const std::string& name) { return testing::fresh_folder("http-" + name); }

// The scope of these tests: one server's origin.
services::UrlCheck allow_prefix(const std::string& prefix) {
    // The prefix is captured by value because the check is kept and called after this function has
    // returned. Searching backwards from position 0 can only match at the start, so this is a
    // plain "starts with" test.
    return [prefix](const std::string& url) {
        if (url.rfind(prefix, 0) == 0) return Result<void>::ok();
        return Result<void>::fail("url not allowed on the configured scope: " + url);
    };
}

// One service with its own cookie jar, plus the scope its commands are checked against. A second
// Client on the same folder stands for a restarted app.
struct Client {
    // `adjust` runs after the defaults are filled in and just before the service is made, so a
    // test can override any setting, such as a bound.
    explicit Client(const std::filesystem::path& folder,
                    const std::function<void(services::HttpServiceSettings&)>& adjust = nullptr) {
        host::CurlEngineSettings engine;
        engine.cookie_file = folder / ".cookies";
        services::HttpServiceSettings settings;
        settings.start = host::make_curl_engine(engine);
        settings.body_path = testing::kBodyPath;
        if (adjust) adjust(settings);
        service = services::make_http_service(std::move(settings));
    }

    // Blocks until the command is answered. Use start() instead when something has to happen while
    // the answer is still open.
    testing::Answer call(const std::string& command, const json& args, const services::UrlCheck& check = nullptr) {
        Pending pending;
        start(command, args, pending, check);
        return pending.get();
    }

    // Returns without waiting for the answer, which arrives in `pending`, so the caller keeps that
    // object until it has taken the answer. A check given here replaces the client's scope for
    // this one command.
    void start(const std::string& command, const json& args, Pending& pending, const services::UrlCheck& check = nullptr) {
        services::http_command(*service, command, args, {}, check ? check : scope, pending.reply());
    }

    // fetch + send + the whole body, read from its stream.
    struct Result {
        // Kept even when the body fails later, so a test can see a good status next to a body
        // error.
        testing::Answer head;
        std::string body;
        std::string error;
    };
    // Stops at the first step that fails and puts that step's text in `error`. An answer's value
    // is the result when ok is set and the error text otherwise, which is why the same field is
    // read both ways.
    Result fetch(const json& request) {
        Result result;
        auto rid = call("fetch", request);
        if (!rid.ok) {
            result.error = rid.value.get<std::string>();
            return result;
        }
        result.head = call("fetch_send", {{"rid", rid.value}});
        if (!result.head.ok) {
            result.error = result.head.value.get<std::string>();
            return result;
        }
        auto read = read_body(rid.value);
        result.body = std::move(read.body);
        result.error = std::move(read.error);
        return result;
    }

    // Takes a request whose head was already answered. `after_read` is handed to the reading loop,
    // so a test can look at the service between reads.
    Result read_body(const json& rid, const std::function<void(size_t)>& after_read = nullptr) {
        Result result;
        auto answer = call("fetch_read_body", {{"rid", rid}, {"encoding", "stream"}});
        if (!answer.ok) {
            result.error = answer.value.get<std::string>();
            return result;
        }
        auto stream = testing::open_answer(*service, answer.value);
        EXPECT_TRUE(stream.has_value()) << answer.value;
        // The expectation above only records a failure, and a fatal assertion cannot be used in a
        // function that returns a value. This return keeps the empty optional from being
        // dereferenced below.
        if (!stream) return result;
        // Tried while the first stream is still open and unread, so it is the opening itself that
        // uses up the address, not the end of the body.
        EXPECT_FALSE(testing::open_answer(*service, answer.value)) << "opened once";
        auto read = testing::read_through(std::move(*stream), after_read);
        result.body = std::move(read.body);
        result.error = std::move(read.error);
        return result;
    }

    std::shared_ptr<services::HttpService> service;
    // Allows every URL unless a test assigns another check. The namespace is spelled out because
    // the nested Result of this struct hides kalvo::Result here.
    services::UrlCheck scope = [](const std::string&) { return kalvo::Result<void>::ok(); };
};

// Follows one download through head and body, with a status, a reason text and a repeated header
// that are easy to lose on the way.
TEST(HttpService, AnswersHeadAndBodyByteForByte) {
    // 3 MiB and 17 bytes, 3,145,745 in all: the body needs many pieces, and the odd tail leaves
    // the last one partly filled whatever power of two the pieces are.
    const std::string payload = testing::all_bytes(3 * 1024 * 1024 + 17);
    LoopbackServer server([&](const testing::SeenRequest&, const testing::Write& write) {
        write(response(201, "Made Here", payload, {"Content-Type: application/pdf", "X-Twice: a", "X-Twice: b"}));
    });
    Client client(fresh_http_folder("bytes"));
    {
        // The method is given in lower case, and the server must still see "GET". The headers are
        // given as an object here; the next test gives them as a list of pairs.
        auto result = client.fetch({{"method", "get"}, {"url", server.url("/doc.pdf?x=1")},
                                    {"headers", {{"User-Agent", "KalvoTest/1.0 (counter)"}, {"Accept", "application/pdf"}}}});
        ASSERT_EQ(result.error, "");
        EXPECT_EQ(result.head.value["status"], 201);
        EXPECT_EQ(result.head.value["statusText"], "Made Here");
        EXPECT_EQ(result.head.value["url"], server.url("/doc.pdf?x=1"));
        const json headers = result.head.value["headers"];
        // Headers come back as a list of [name, value] pairs, since an object could not hold
        // X-Twice two times. A json built from two strings is such a two-element array.
        EXPECT_NE(std::find(headers.begin(), headers.end(), json{"Content-Type", "application/pdf"}), headers.end());
        EXPECT_NE(std::find(headers.begin(), headers.end(), json{"X-Twice", "b"}), headers.end());
        EXPECT_EQ(result.body.size(), payload.size());
        // Compared as a bool so that a mismatch does not print megabytes of binary data.
        EXPECT_TRUE(result.body == payload);
    }
    for (const auto& seen : server.seen()) {
        EXPECT_EQ(seen.method, "GET");
        EXPECT_EQ(seen.headers.at("user-agent"), "KalvoTest/1.0 (counter)");
    }
}

// The server echoes method and body, so each response body shows exactly what went over the wire.
TEST(HttpService, SendsMethodHeadersAndBodyAsGiven) {
    LoopbackServer server([](const testing::SeenRequest& seen, const testing::Write& write) {
        write(response(200, "OK", seen.method + ":" + seen.body));
    });
    Client client(fresh_http_folder("body"));
    struct Case {
        json body;
        std::string method;
        std::string expected;
    };
    // The bodies are a text, a list of byte values, null and an empty string; the last two both
    // arrive as no bytes. The PUT text carries its length, 4 for "PUT:" plus 4 bytes, because the
    // zero byte would otherwise end the literal early.
    const std::vector<Case> cases = {
        {"{\"a\":1}", "POST", "POST:{\"a\":1}"},
        {json::array({0, 255, 10, 13}), "PUT", std::string("PUT:\0\xff\n\r", 8)},
        {nullptr, "DELETE", "DELETE:"},
        {"", "POST", "POST:"},
    };
    for (const auto& c : cases) {
        auto result = client.fetch({{"method", c.method}, {"url", server.url("/echo")}, {"body", c.body},
                                    {"headers", json::array({json::array({"Content-Type", "application/json"})})}});
        EXPECT_EQ(result.error, "");
        EXPECT_EQ(result.body, c.expected);
    }
    EXPECT_EQ(server.seen().at(0).headers.at("content-type"), "application/json");
}

// The refusal already comes from fetch, so no request id exists that could be sent.
TEST(HttpService, RefusesUrlsOutsideTheScopeBeforeSendingAnything) {
    LoopbackServer server([](const testing::SeenRequest&, const testing::Write& write) { write(response(200, "OK", "x")); });
    Client client(fresh_http_folder("scope"));
    // The scope names another origin than the loopback server, so no URL of that server can match
    // it.
    client.scope = allow_prefix("https://api.example.test/");
    const auto url = server.url("/api/v1/health");
    auto answer = client.call("fetch", {{"url", url}});
    EXPECT_FALSE(answer.ok);
    // The check's own text reaches the caller unchanged, with the URL in it.
    EXPECT_EQ(answer.value, "url not allowed on the configured scope: " + url);
    EXPECT_TRUE(server.seen().empty());
}

// Each hop of a redirect is put to the same scope check as the first URL, and the number of hops
// is limited.
TEST(HttpService, FollowsRedirectsOnlyIntoTheScope) {
    LoopbackServer outside([](const testing::SeenRequest&, const testing::Write& write) { write(response(200, "OK", "leak")); });
    // Filled in once the server is up, because its port is not known before. The handler holds a
    // reference, so this must be set before the first request is sent.
    std::string self;
    LoopbackServer server([&](const testing::SeenRequest& seen, const testing::Write& write) {
        if (seen.target == "/post-then-get") write(response(302, "Found", "", {"Location: /landing"}));
        else if (seen.target == "/keep-post") write(response(307, "Temporary Redirect", "", {"Location: " + self + "/landing"}));
        else if (seen.target == "/away") write(response(301, "Moved", "moved body", {"Location: " + outside.url("/x")}));
        else if (seen.target == "/loop") write(response(302, "Found", "", {"Location: /loop"}));
        else write(response(200, "OK", seen.method + ":" + seen.body));
    });
    self = server.url("");
    Client client(fresh_http_folder("redirect"));
    client.scope = allow_prefix(server.url("/"));
    struct Case {
        std::string path;
        std::string expected_body;
        std::string expected_error;
    };
    // Every case starts as a POST with the body "data". A 302 turns it into a GET without a body,
    // hence "GET:", while a 307 repeats it as it was, hence "POST:data". For /away neither the
    // redirect's own "moved body" nor the "leak" of the other server may come back.
    const std::vector<Case> cases = {
        {"/post-then-get", "GET:", ""},
        {"/keep-post", "POST:data", ""},
        {"/away", "", "url not allowed on the configured scope: " + outside.url("/x")},
        {"/loop", "", "too many redirects"},
    };
    for (const auto& c : cases) {
        auto result = client.fetch({{"method", "POST"}, {"url", server.url(c.path)}, {"body", "data"}});
        EXPECT_EQ(result.error, c.expected_error) << c.path;
        EXPECT_EQ(result.body, c.expected_body) << c.path;
        if (c.expected_error.empty()) {
            // The head reports the URL the response finally came from, not the one asked for. Both
            // successful cases end at /landing, one through a relative and one through an absolute
            // Location.
            EXPECT_EQ(result.head.value["url"], server.url("/landing"));
        }
    }
    // The error text alone would not show this: the check has to run before the hop is sent, not
    // after its answer.
    EXPECT_TRUE(outside.seen().empty());
}

// The page's credentials stay with the origin it asked: a redirect to
// another origin, in scope or not, gets none of them; one within the origin
// keeps them all.
TEST(HttpService, ARedirectToAnotherOriginCarriesNoCredentials) {
    LoopbackServer other([](const testing::SeenRequest&, const testing::Write& write) { write(response(200, "OK", "other")); });
    LoopbackServer server([&](const testing::SeenRequest& seen, const testing::Write& write) {
        if (seen.target == "/away") write(response(302, "Found", "", {"Location: " + other.url("/landing")}));
        else if (seen.target == "/near") write(response(302, "Found", "", {"Location: /landing"}));
        else write(response(200, "OK", "same"));
    });
    Client client(fresh_http_folder("redirect-credentials"));
    // Both servers are in scope, so the scope check lets the hop through and the missing headers
    // must come from the change of origin. The two origins differ only in their port.
    const auto in_scope = [&](const std::string& url) {
        if (url.rfind(server.url("/"), 0) == 0 || url.rfind(other.url("/"), 0) == 0) return Result<void>::ok();
        return Result<void>::fail("url not allowed on the configured scope: " + url);
    };
    client.scope = in_scope;
    // One credential is a header of the page's own making and one is a standard name in lower
    // case, so the rule cannot rest on a short list or on exact spelling. Accept is the harmless
    // one that must still arrive.
    const json headers = json::array({json::array({"X-Device-Token", "device-secret"}),
                                      json::array({"authorization", "Bearer b"}),
                                      json::array({"Accept", "application/json"})});
    // The order matters for the index used below: /away adds one entry to the server's list, then
    // /near adds two, which puts its landing request at position 2.
    for (const auto& [path, body] : {std::pair{"/away", "other"}, std::pair{"/near", "same"}}) {
        const auto result = client.fetch({{"url", server.url(path)}, {"headers", headers}});
        EXPECT_EQ(result.error, "") << path;
        EXPECT_EQ(result.body, body) << path;
    }
    const auto other_seen = other.seen();
    // Exactly one request, and a fatal check because the next line reads the first entry.
    ASSERT_EQ(other_seen.size(), 1u);
    const auto& away = other_seen.at(0).headers;
    for (const char* name : {"x-device-token", "authorization"}) {
        EXPECT_EQ(away.count(name), 0u) << name;
    }
    EXPECT_EQ(away.at("accept"), "application/json");
    const auto seen = server.seen();
    ASSERT_EQ(seen.size(), 3u);  // /away, /near and the hop to /landing of the same origin
    const auto& near = seen.at(2).headers;
    EXPECT_EQ(seen.at(2).target, "/landing");
    EXPECT_EQ(near.at("x-device-token"), "device-secret");
    EXPECT_EQ(near.at("authorization"), "Bearer b");
}

// A body past the service's bound fails with its text and its transfer
// stops: one without a length as soon as it passes the bound, one whose
// announced length is past it at once; a body of the bound itself arrives.
TEST(HttpService, ABodyPastTheBoundFailsAndItsTransferStops) {
    // 1,048,576 bytes, which the error text shows as 1 MiB.
    constexpr size_t kBound = 1 << 20;
    // Set by the server's handler while the test thread polls it, hence atomic. It is declared
    // before the server whose handler refers to it, so it also outlives that server.
    std::atomic<bool> endless_stopped{false};
    LoopbackServer server([&](const testing::SeenRequest& seen, const testing::Write& write) {
        if (seen.target == "/endless") {
            // No length and no end: the body runs until the client goes.
            if (!write("HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\n\r\n")) return;
            const std::string piece(64 * 1024, 'x');
            while (write(piece)) {
            }
            endless_stopped = true;
        } else if (seen.target == "/announced") {
            // Announces 1,048,577 bytes, one past the bound, but sends only 1,000. The count of
            // received bytes never gets near the bound, so only the announced length can cause the
            // failure.
            write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kBound + 1) + "\r\n\r\n" + std::string(1000, 'a'));
        } else {
            write(response(200, "OK", std::string(kBound, 'y')));
        }
    });
    Client client(fresh_http_folder("bound"), [](services::HttpServiceSettings& s) { s.max_body = kBound; });
    const std::string too_large = "the response body is larger than the host can take (1 MiB)";
    EXPECT_EQ(services::body_too_large_text(kBound), too_large);

    auto endless = client.fetch({{"url", server.url("/endless")}});
    // The head was answered before the body grew too large, so the failure belongs to the body and
    // the status stays readable.
    EXPECT_EQ(endless.head.value["status"], 200);
    EXPECT_EQ(endless.error, too_large);
    EXPECT_LE(endless.body.size(), kBound);
    // The server notices the closed connection only when a later write fails, so the flag may come
    // a little after the client's error. The wait ends after 30 seconds at the latest.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!endless_stopped && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(endless_stopped) << "the transfer went on reading";

    auto announced = client.fetch({{"url", server.url("/announced")}});
    EXPECT_EQ(announced.error, too_large);
    EXPECT_EQ(announced.body, "");

    // Exactly 1,048,576 bytes must pass: the bound is the largest size allowed, not the first one
    // refused.
    auto exact = client.fetch({{"url", server.url("/exact")}});
    EXPECT_EQ(exact.error, "");
    EXPECT_EQ(exact.body.size(), kBound);
}

// A request that is cancelled before any head has come must still get an answer to its open
// fetch_send.
TEST(HttpService, CancelWhileWaitingForTheResponse) {
    LoopbackServer server([](const testing::SeenRequest&, const testing::Write& write) {
        // Sends nothing and holds the connection open while the writes succeed, at most 3000
        // rounds of 10 ms, about 30 seconds.
        for (int i = 0; i < 3000 && write(""); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    Client client(fresh_http_folder("cancel-head"));
    auto rid = client.call("fetch", {{"url", server.url("/never")}}).value;
    Pending head;
    // Started without waiting, since call() would block here for a head that does not come and the
    // cancel below would not be reached.
    client.start("fetch_send", {{"rid", rid}}, head);
    client.call("fetch_cancel", {{"rid", rid}});
    EXPECT_EQ(head.get().value, "Request cancelled");
}

// The second server path echoes the Cookie header, so a response body shows which cookies the
// client sent.
TEST(HttpService, CookiesSurviveANewEngineOnTheSameJar) {
    LoopbackServer server([](const testing::SeenRequest& seen, const testing::Write& write) {
        if (seen.target == "/login") {
            // One cookie has a lifetime and the other has none. The one without would normally end
            // with the session, yet both are expected after the restart.
            write(response(200, "OK", "", {"Set-Cookie: session=abc123; Path=/; Max-Age=3600", "Set-Cookie: plain=1; Path=/"}));
        } else {
            auto it = seen.headers.find("cookie");
            write(response(200, "OK", it == seen.headers.end() ? "" : it->second));
        }
    });
    const auto folder = fresh_http_folder("cookies");
    {
        // The inner block destroys this client before the next one opens the same folder, as when
        // the app is closed and started again.
        Client first(folder);
        EXPECT_EQ(first.fetch({{"url", server.url("/login")}}).error, "");
        EXPECT_NE(first.fetch({{"url", server.url("/me")}}).body.find("session=abc123"), std::string::npos);
    }
    Client restarted(folder);
    const auto cookies = restarted.fetch({{"url", server.url("/me")}}).body;
    EXPECT_NE(cookies.find("session=abc123"), std::string::npos);
    EXPECT_NE(cookies.find("plain=1"), std::string::npos);
    struct stat info{};
    ASSERT_EQ(::stat((folder / ".cookies").c_str(), &info), 0);
    // The mask drops the file type bits from the mode. What remains must be read and write for the
    // owner and nothing for anyone else.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// The jar holds session tokens: it is never written or read through a link,
// whether the link stands for the jar or for its folder.
TEST(HttpService, TheCookieJarIsNeverWrittenOrReadThroughALink) {
    // The same login and echo as above: an empty body from /me means that no cookie was sent.
    LoopbackServer server([](const testing::SeenRequest& seen, const testing::Write& write) {
        if (seen.target == "/login") {
            write(response(200, "OK", "", {"Set-Cookie: session=abc123; Path=/; Max-Age=3600"}));
        } else {
            auto it = seen.headers.find("cookie");
            write(response(200, "OK", it == seen.headers.end() ? "" : it->second));
        }
    });
    const auto base = fresh_http_folder("cookie-links");
    const auto open_folder = base / "open";
    std::filesystem::create_directories(open_folder);
    // Open to everybody, so file permissions cannot be what stops a write here. Only the handling
    // of the link can.
    std::filesystem::permissions(open_folder, std::filesystem::perms::all);
    // One tab-separated line in the cookie file format, valid for the loopback address. If the jar
    // were read through the link, /me would echo planted=yes.
    const auto planted = "127.0.0.1\tFALSE\t/\tFALSE\t0\tplanted\tyes\n";
    {
        std::ofstream(open_folder / "victim") << planted;
    }
    const auto linked_jar = base / "jar-link";
    std::filesystem::create_directories(linked_jar);
    // The first case: a real folder in which the jar itself is a link to an existing file.
    std::filesystem::create_symlink(open_folder / "victim", linked_jar / ".cookies");
    const auto linked_folder = base / "folder-link";
    // The second case: the folder is the link, so a jar made in it would appear as a new file next
    // to the victim.
    std::filesystem::create_directory_symlink(open_folder, linked_folder);

    // Each round has a new client, so the cookie from the first login cannot show up in the second
    // round. With a jar it may not use, the client still works and keeps the login in memory.
    for (const auto& folder : {linked_jar, linked_folder}) {
        Client client(folder);
        EXPECT_EQ(client.fetch({{"url", server.url("/me")}}).body, "") << "nothing read through " << folder;
        EXPECT_EQ(client.fetch({{"url", server.url("/login")}}).error, "");
        EXPECT_EQ(client.fetch({{"url", server.url("/me")}}).body, "session=abc123") << "kept for this run";
    }
    // Checked after both clients are gone, so a jar written while closing would be noticed too.
    // The victim must be unchanged and still the only entry in the folder.
    std::ifstream victim(open_folder / "victim");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), planted);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(open_folder), std::filesystem::directory_iterator()), 1)
        << "nothing written into the folder behind the link";
}

// Unread bodies are given up by age, not by number: with a hundred of them waiting, the oldest
// must still be readable.
TEST(HttpService, KeepsEveryUnreadBodyUntilItsDeadline) {
    LoopbackServer server([](const testing::SeenRequest& seen, const testing::Write& write) {
        write(response(200, "OK", seen.target));
    });
    Client client(fresh_http_folder("unread"));
    // More than run at once, and more than were ever kept by count: each
    // one's head is taken, its body left for later, as a burst of jobs does.
    constexpr int kCount = 100;
    std::vector<json> rids;
    for (int i = 0; i < kCount; ++i) {
        auto rid = client.call("fetch", {{"url", server.url("/" + std::to_string(i))}});
        ASSERT_TRUE(rid.ok) << i << ": " << rid.value;
        rids.push_back(rid.value);
    }
    for (int i = 0; i < kCount; ++i) ASSERT_TRUE(client.call("fetch_send", {{"rid", rids[i]}}).ok) << i;
    // Reads 0, 9, 18 and so on up to 99, which is 12 of the 100. Request 1 is not among them and
    // serves as the unread one below.
    for (int i = 0; i < kCount; i += 9) {
        auto read = client.read_body(rids[i]);
        EXPECT_EQ(read.error, "") << i;
        EXPECT_EQ(read.body, "/" + std::to_string(i));
    }
    // Left alone past the deadline, the rest go.
    services::http_drop_stale(*client.service, std::chrono::steady_clock::now());
    // Asking for the head a second time works as long as the request is held, so the same command
    // can tell whether it is still there.
    EXPECT_EQ(client.call("fetch_send", {{"rid", rids[1]}}).ok, true) << "not stale yet";
    // The time is passed in, so the test can step 61 seconds ahead without waiting for them.
    services::http_drop_stale(*client.service, std::chrono::steady_clock::now() + std::chrono::seconds(61));
    EXPECT_EQ(client.call("fetch_send", {{"rid", rids[1]}}).value, "unknown request");
    // Nothing may be left of either kind, neither the 12 that were read nor the 88 that were not.
    EXPECT_EQ(services::http_requests_held(*client.service), 0u);
}

// Serves `size` bytes in pieces, counting what the connection took.
struct LargeBody {
    explicit LargeBody(size_t size)
        : payload(testing::all_bytes(size)), server([this](const testing::SeenRequest&, const testing::Write& write) {
              if (!write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(payload.size()) + "\r\n\r\n")) return;
              constexpr size_t kPiece = 64 * 1024;
              for (size_t at = 0; at < payload.size(); at += kPiece) {
                  // substr stops at the end of the payload, so the last piece may be shorter than
                  // the others.
                  const auto piece = payload.substr(at, kPiece);
                  if (!write(piece)) return;
                  // Counted only once the write has gone through. While the client does not read,
                  // the write blocks and this number stands still, which is what until_still()
                  // looks for.
                  sent += piece.size();
              }
          }) {}
    // Members are built in this order and destroyed in reverse. The server comes last because its
    // handler uses the payload and the counter, so both exist before it starts and until it has
    // stopped.
    std::string payload;
    std::atomic<size_t> sent{0};
    LoopbackServer server;
};

// Waits (bounded) until no server sends more: the transfers are held back.
void until_still(const std::vector<LargeBody*>& bodies) {
    const auto total = [&] {
        size_t sum = 0;
        for (auto* body : bodies) sum += body->sent;
        return sum;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    size_t last = total();
    for (int still = 0; still < 40 && std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const auto now = total();
        // Any change starts the count again, so 40 equal samples in a row are needed, 10 ms apart:
        // about 400 ms without a byte sent.
        still = now == last ? still + 1 : 0;
        last = now;
    }
}

// What may come past a bound: one write of the engine's, with room to spare.
constexpr size_t kSlack = 256 * 1024;

// Reads a body to its end and checks after each read that the service's buffer stays under the
// bound plus the slack. The caller compares the bytes.
std::string read_all(Client& client, const json& rid, size_t bound) {
    auto read = client.read_body(rid, [&](size_t) { EXPECT_LE(services::http_bytes_buffered(*client.service), bound + kSlack); });
    EXPECT_EQ(read.error, "");
    return read.body;
}

// Covers both halves of holding back: the transfer pauses when nobody reads, and it goes on
// without losing or repeating a byte once somebody does.
TEST(HttpService, StopsReadingABodyThePageDoesNotTakeAndReadsOnAsItDoes) {
    // 48 MiB against a bound of 1 MiB, so the transfer cannot finish before it is held back.
    LargeBody large(48 << 20);
    constexpr size_t kBound = 1 << 20;
    Client client(fresh_http_folder("held"), [](services::HttpServiceSettings& settings) { settings.max_buffered = kBound; });
    auto rid = client.call("fetch", {{"url", large.server.url("/large")}}).value;
    ASSERT_TRUE(client.call("fetch_send", {{"rid", rid}}).ok);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Waits for the buffer to fill first. Otherwise a slow start could look like stillness to the
    // next step.
    while (services::http_bytes_buffered(*client.service) < kBound && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    until_still({&large});
    EXPECT_GE(services::http_bytes_buffered(*client.service), kBound);
    EXPECT_LE(services::http_bytes_buffered(*client.service), kBound + kSlack);
    EXPECT_LT(large.sent, large.payload.size()) << "the server is held back";
    const auto body = read_all(client, rid, kBound);
    EXPECT_EQ(body.size(), large.payload.size());
    EXPECT_TRUE(body == large.payload);
    // Every byte counted on arrival must be taken off again when it is read, or the bound would
    // shrink with each request.
    EXPECT_EQ(services::http_bytes_buffered(*client.service), 0u);
}

// The bound here is for all requests together. Two bodies left unread use it up, and a third
// request must still get through.
TEST(HttpService, UnreadBodiesShareOneBoundAndOtherAnswersStillArrive) {
    LargeBody first(24 << 20);
    LargeBody second(24 << 20);
    LoopbackServer small([](const testing::SeenRequest&, const testing::Write& write) { write(response(200, "OK", "small")); });
    constexpr size_t kTotal = 2 << 20;
    Client client(fresh_http_folder("held-total"), [](services::HttpServiceSettings& settings) { settings.max_buffered_total = kTotal; });
    auto one = client.call("fetch", {{"url", first.server.url("/one")}}).value;
    auto two = client.call("fetch", {{"url", second.server.url("/two")}}).value;
    ASSERT_TRUE(client.call("fetch_send", {{"rid", one}}).ok);
    ASSERT_TRUE(client.call("fetch_send", {{"rid", two}}).ok);
    until_still({&first, &second});
    // Two transfers may each overshoot by one write, so the limit is 2 MiB plus twice 256 KiB,
    // 2,621,440 bytes.
    EXPECT_LE(services::http_bytes_buffered(*client.service), kTotal + 2 * kSlack);
    // The bound holds back bodies nobody reads, not the answers being read.
    auto answer = client.fetch({{"url", small.url("/small")}});
    EXPECT_EQ(answer.error, "");
    EXPECT_EQ(answer.body, "small");
    // Read one through: the other reads on as the bytes are taken.
    // (A body being read may take one write of the engine's past the total.)
    EXPECT_TRUE(read_all(client, one, kTotal + 256 * 1024) == first.payload);
    // read_all() adds its own 256 KiB to the bound given here, which makes the same limit as
    // before the reading began.
    EXPECT_TRUE(read_all(client, two, kTotal + 256 * 1024) == second.payload);
}

// Failures come back as texts in the answer, whether they arise in the network, from an unknown id
// or from missing arguments.
TEST(HttpService, ReportsFailuresAsTexts) {
    Client client(fresh_http_folder("errors"));
    // A server is opened and closed again just to learn a port on which nothing listens any more.
    int closed_port = 0;
    { LoopbackServer gone([](const testing::SeenRequest&, const testing::Write&) {}); closed_port = gone.port; }
    auto refused = client.fetch({{"url", "http://127.0.0.1:" + std::to_string(closed_port) + "/"}});
    // The first letter is left out so that both "Connect" and "connect" match.
    EXPECT_NE(refused.error.find("onnect"), std::string::npos) << refused.error;
    EXPECT_EQ(client.call("fetch_send", {{"rid", 999}}).value, "unknown request");
    EXPECT_EQ(client.call("fetch_read_body", json::object()).value, "fetch_read_body needs a request id (rid)");
    // Only the presence of an error is checked, not its wording or the step it comes from.
    auto ftp = client.fetch({{"url", "ftp://127.0.0.1/x"}});
    EXPECT_NE(ftp.error, "");
}

// Calls the parser directly, so each rule is checked without a service, an engine or a connection.
TEST(HttpArgs, RefusesMalformedRequests) {
    const std::vector<std::uint8_t> pdf = {'%', 'P', 'D', 'F'};
    // The byte buffers that come along with the arguments. A body of the form $kalvoBytes names
    // one by its index.
    const std::vector<std::vector<std::uint8_t>> binary = {pdf};
    struct Case {
        json args;
        std::string error;  // empty: accepted
    };
    // With one buffer, index 0 is valid and index 1 is past the end. The line break in the X-A
    // value would start a second header on the wire, and 256 does not fit in a byte. The last case
    // names no method, so it counts as a GET and may not have a body.
    const std::vector<Case> cases = {
        {{{"url", "https://x.test/"}}, ""},
        {{{"url", "https://x.test/"}, {"method", "post"}, {"body", {{"$kalvoBytes", 0}}}}, ""},
        {{{"url", "https://x.test/"}, {"method", "POST"}, {"body", {{"$kalvoBytes", 1}}}}, "invalid body"},
        {json::object(), "fetch needs a url"},
        {{{"url", 7}}, "fetch needs a url"},
        {{{"url", "https://x.test/"}, {"method", "GE T"}}, "invalid method"},
        {{{"url", "https://x.test/"}, {"headers", {{"X-A", "1\r\nX-Injected: 2"}}}}, "invalid header: X-A"},
        {{{"url", "https://x.test/"}, {"headers", {{"Bad Name", "1"}}}}, "invalid header: Bad Name"},
        {{{"url", "https://x.test/"}, {"headers", json::array({json::array({"X", 1})})}}, "invalid header: names and values must be strings"},
        {{{"url", "https://x.test/"}, {"body", json::array({1, 256})}}, "invalid body: expected bytes"},
        {{{"url", "https://x.test/"}, {"body", "x"}}, "a GET request cannot have a body"},
    };
    for (const auto& c : cases) {
        auto parsed = services::read_fetch_args(c.args, binary);
        if (c.error.empty()) {
            EXPECT_TRUE(parsed) << c.args.dump();
        } else {
            ASSERT_FALSE(parsed) << c.args.dump();
            EXPECT_EQ(parsed.error, c.error);
        }
    }
    // The accepted case once more, now for its result: "post" becomes "POST", and the index is
    // replaced by the four bytes of the buffer.
    auto posted = services::read_fetch_args(cases[1].args, binary);
    ASSERT_TRUE(posted) << posted.error;
    EXPECT_EQ(posted->method, "POST");
    EXPECT_EQ(posted->body, "%PDF");
}

}  // namespace
}  // namespace kalvo
