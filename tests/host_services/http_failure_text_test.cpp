// A transfer that fails on the network says so in its text: the page maps
// such texts to its "cannot reach the server" text (the same fixture feeds
// the page's test of that mapping).
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "host/linux/engines/curl_failure.hpp"
#include "host/linux/engines/http_curl.hpp"
#include "host/services/http_service.hpp"
#include "support/answers.hpp"
#include "support/body_reader.hpp"
#include "support/loopback_server.hpp"

namespace kalvo {
namespace {

using nlohmann::json;
using testing::LoopbackServer;
using testing::Pending;

// The build has to define KALVO_TEST_FIXTURES as the fixture folder. If the file is missing, the
// parse throws, so the test fails and does not run on without cases.
json failure_fixture() {
    std::ifstream file(std::string(KALVO_TEST_FIXTURES) + "/network_failure_texts.json");
    return json::parse(file);
}

TEST(CurlFailureText, NamesEveryNetworkFailureAsOne) {
    const auto fixture = failure_fixture();
    const auto url = fixture["url"].get<std::string>();
    // With an empty list the loop below would pass without checking anything.
    ASSERT_FALSE(fixture["cases"].empty());
    for (const auto& c : fixture["cases"]) {
        const auto code = static_cast<CURLcode>(c["code"].get<int>());
        EXPECT_TRUE(host::is_network_failure(code)) << c["kind"];
        EXPECT_EQ(host::curl_failure_text(code, url, c["detail"].get<std::string>()), c["text"].get<std::string>())
            << c["kind"];
    }
}

TEST(CurlFailureText, KeepsTheTextOfARequestThatCannotBeMade) {
    struct Case {
        CURLcode code;
        std::string detail;
        std::string text;
    };
    // A detail is used as it stands; when it is empty, libcurl's own description of the code takes
    // its place. Neither gets the network error prefix or the URL, so the page does not mistake a
    // request that cannot be made for an unreachable server.
    const std::vector<Case> cases = {
        {CURLE_UNSUPPORTED_PROTOCOL, "Protocol \"ftp\" not supported or disabled in libcurl",
         "Protocol \"ftp\" not supported or disabled in libcurl"},
        {CURLE_URL_MALFORMAT, "", "URL using bad/illegal format or missing URL"},
        {CURLE_ABORTED_BY_CALLBACK, "", "Operation was aborted by an application callback"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(host::is_network_failure(c.code)) << c.text;
        EXPECT_EQ(host::curl_failure_text(c.code, "http://127.0.0.1:4000/x", c.detail), c.text);
    }
}

// Puts the HTTP service on the curl engine and runs it as the page would: fetch gives a rid,
// fetch_send waits for the head, and fetch_read_body names the stream to read.
struct Engine {
    Engine() {
        host::CurlEngineSettings engine;
        // The process id keeps test processes that run side by side out of each other's cookie
        // file.
        const auto folder = std::filesystem::temp_directory_path() / ("kalvo-http-failures-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        engine.cookie_file = folder / ".cookies";
        services::HttpServiceSettings settings;
        settings.start = host::make_curl_engine(engine);
        settings.body_path = "kalvo://localhost/__kalvo/http-body/";
        service = services::make_http_service(std::move(settings));
    }

    // The service answers through a callback; get() collects that answer, which turns the exchange
    // into a plain call.
    testing::Answer call(const std::string& command, const json& args) {
        Pending pending;
        services::http_command(*service, command, args, {}, scope, pending.reply());
        return pending.get();
    }

    // The text the page gets for `url`: from the send, or from the body.
    std::string failure_of(const std::string& url) {
        // A failure can surface at different stages: a refused connection before there is a head,
        // a cut body while the stream is read. So each step returns its own error text and the
        // next one runs only on success.
        auto rid = call("fetch", {{"url", url}});
        if (!rid.ok) return rid.value.get<std::string>();
        auto head = call("fetch_send", {{"rid", rid.value}});
        if (!head.ok) return head.value.get<std::string>();
        auto answer = call("fetch_read_body", {{"rid", rid.value}, {"encoding", "stream"}});
        if (!answer.ok) return answer.value.get<std::string>();
        auto stream = testing::open_answer(*service, answer.value);
        if (!stream) return "no stream";
        return testing::read_through(std::move(*stream)).error;
    }

    std::shared_ptr<services::HttpService> service;
    // Lets each URL through, so the failures seen here come from the transfer and not from the URL
    // check.
    services::UrlCheck scope = [](const std::string&) { return Result<void>::ok(); };
};

// Answers one connection with plain text at once, whatever the client says
// (a client speaking TLS sees no handshake).
struct PlainTextPeer {
    PlainTextPeer() {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port stays zero, so the kernel picks a free one at bind and getsockname reads it
        // back. The socket listens before the thread starts, so a client can connect before
        // accept4 is reached.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), size);
        ::listen(listener, 4);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
        server = std::thread([this] {
            // Serves one connection and ends. A failed accept, as after the destructor's shutdown,
            // ends the thread too.
            const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) return;
            // A TLS client finds this text where the server's handshake should be, and gives up.
            const std::string text = "HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n";
            (void)!::write(client, text.data(), text.size());
            ::close(client);
        });
    }
    // The shutdown wakes a thread still blocked in accept4, which closing the descriptor alone
    // does not do on Linux. Without it the join would hang if no client ever came.
    ~PlainTextPeer() {
        ::shutdown(listener, SHUT_RDWR);
        ::close(listener);
        server.join();
    }
    int listener = -1;
    int port = 0;
    std::thread server;
};

TEST(CurlFailureText, EachFailureOfALiveServerReadsAsANetworkError) {
    // "/cut" promises 1000 bytes and sends 10, so the head arrives intact and the failure shows in
    // the body.
    LoopbackServer server([](const testing::SeenRequest& seen, const testing::Write& write) {
        // "/empty" closes without a word.
        if (seen.target == "/cut") write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n0123456789");
    });
    // Taken from a server that is destroyed at once, so nothing listens on the port and the
    // connection is refused.
    int closed_port = 0;
    { LoopbackServer gone([](const testing::SeenRequest&, const testing::Write&) {}); closed_port = gone.port; }
    PlainTextPeer plain;
    Engine engine;
    const std::vector<std::string> urls = {
        "http://127.0.0.1:" + std::to_string(closed_port) + "/refused",
        server.url("/empty"),
        server.url("/cut"),
        // TLS spoken to a peer that answers in plain text.
        "https://127.0.0.1:" + std::to_string(plain.port) + "/tls",
    };
    for (const auto& url : urls) {
        const auto text = engine.failure_of(url);
        // The prefix with the URL is compared; what follows the colon depends on the kind of
        // failure.
        EXPECT_EQ(text.rfind("network error: error sending request for url (" + url + "): ", 0), 0u) << text;
    }
}

}  // namespace
}  // namespace kalvo
