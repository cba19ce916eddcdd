// The body of a response streamed whole to the page: read through the GIO
// stream the app's scheme hands to WebKit, as WebKit reads it (small
// asynchronous reads on a main loop).
#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <thread>

#include "host/linux/engines/body_input_stream.hpp"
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
using testing::response;
using Clock = std::chrono::steady_clock;

// Holds a service whose scope check allows every URL, since these tests are about the stream and
// not about the scope. The default of 8 MiB for one body's buffer can be lowered by a test.
struct Service {
    explicit Service(size_t max_buffered = 8 << 20) {
        // Named after the process, so parallel runs do not share a jar. Tests within one process
        // do use the same folder, and it is not emptied between them.
        const auto folder = std::filesystem::temp_directory_path() / ("kalvo-http-stream-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        host::CurlEngineSettings engine;
        engine.cookie_file = folder / ".cookies";
        services::HttpServiceSettings settings;
        settings.start = host::make_curl_engine(engine);
        settings.body_path = testing::kBodyPath;
        settings.max_buffered = max_buffered;
        service = services::make_http_service(std::move(settings));
    }

    // Waits for the answer, so commands given one after the other run in that order.
    testing::Answer call(const std::string& command, const json& args) {
        Pending pending;
        services::http_command(*service, command, args, {}, [](const std::string&) { return Result<void>::ok(); },
                               pending.reply());
        return pending.get();
    }

    // fetch + send + the stream's address.
    std::pair<json, json> stream_of(const std::string& url) {
        auto rid = call("fetch", {{"url", url}}).value;
        EXPECT_TRUE(call("fetch_send", {{"rid", rid}}).ok);
        auto answer = call("fetch_read_body", {{"rid", rid}, {"encoding", "stream"}});
        EXPECT_TRUE(answer.ok) << answer.value;
        // The id is returned with the address because cancelling and asking again go by id, while
        // opening goes by address.
        return {rid, answer.value};
    }

    // Waits (bounded) until the service holds no request.
    bool lets_go() {
        // Polled, since the service may let go of a request slightly after the reader has seen its
        // end.
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (services::http_requests_held(*service) != 0) {
            if (Clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    std::shared_ptr<services::HttpService> service;
};

// One asynchronous read on this thread's own main context.
struct Reader {
    // GIO delivers the result of an asynchronous read to the context that was the thread's default
    // when the read was asked for. With a context of its own, a callback runs only while read()
    // below iterates it. The object must be destroyed on the thread that made it.
    Reader() : context(g_main_context_new()) { g_main_context_push_thread_default(context); }
    ~Reader() {
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

    struct Read {
        // Stays -1 if no answer comes, the same value GIO gives for a failed read. Zero means the
        // end of the body.
        gssize size = -1;
        std::string error;
    };
    // `meanwhile` runs once the read is asked for, before it can be answered.
    Read read(GInputStream* stream, char* buffer, gsize count, GCancellable* cancellable = nullptr,
              const std::function<void()>& meanwhile = nullptr) {
        Read result;
        bool done = false;
        // GIO takes a plain function pointer, so the callback cannot capture anything. These
        // pointers to the locals above reach it as user data.
        struct Call {
            Read* result;
            bool* done;
        } call{&result, &done};
        g_input_stream_read_async(stream, buffer, count, G_PRIORITY_DEFAULT, cancellable,
                                  [](GObject* source, GAsyncResult* answer, gpointer data) {
                                      auto* c = static_cast<Call*>(data);
                                      g_autoptr(GError) error = nullptr;
                                      // On failure this returns -1 and sets the error, which is
                                      // freed when the callback ends. Its text is therefore copied
                                      // out.
                                      c->result->size = g_input_stream_read_finish(G_INPUT_STREAM(source), answer, &error);
                                      if (error) c->result->error = error->message;
                                      *c->done = true;
                                  },
                                  &call);
        // The callback can only run in the loop below, so whatever happens here comes before the
        // answer is delivered, even if the data is already there.
        if (meanwhile) meanwhile();
        // The loop polls the context without blocking, so this deadline is still checked when no
        // event ever comes. It gives up its time slice whenever there was nothing to do.
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (!done && Clock::now() < deadline) g_main_context_iteration(context, FALSE) || (std::this_thread::yield(), true);
        EXPECT_TRUE(done) << "the read was never answered";
        return result;
    }

    GMainContext* context;
};

// The server trickles after a first burst until the client hangs up.
struct TricklingServer {
    // Announces 100,000,000 bytes but sends a burst of 65,536 and then 16 at a time every 10 ms,
    // for at most 6000 rounds or about a minute. The body can therefore not complete, and the loop
    // ends early only when a write fails.
    TricklingServer()
        : server([this](const testing::SeenRequest&, const testing::Write& write) {
              write("HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\nContent-Length: 100000000\r\n\r\n" +
                    std::string(64 * 1024, 'a'));
              for (int i = 0; i < 6000 && write(std::string(16, 'b')); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
              std::lock_guard lock(mutex);
              client_gone = true;
              changed.notify_all();
          }) {}
    bool hung_up() {
        std::unique_lock lock(mutex);
        // The condition is tested before waiting as well, so a client that left before this call
        // is not missed.
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return client_gone; });
    }
    // The lock, the signal and the flag stand before the server because its handler uses them:
    // they are built first and destroyed after it.
    std::mutex mutex;
    std::condition_variable changed;
    bool client_gone = false;
    LoopbackServer server;
};

TEST(HttpStream, ALargeBodyArrivesByteForByteThroughTheSchemeStream) {
    const std::string payload = testing::all_bytes(3 * 1024 * 1024 + 17);
    LoopbackServer server([&](const testing::SeenRequest&, const testing::Write& write) {
        write(response(201, "Made", payload, {"Content-Type: application/pdf"}));
    });
    Service http;
    const auto [rid, answer] = http.stream_of(server.url("/doc.pdf"));
    // The length is known before the body is read, taken from the response's Content-Length.
    EXPECT_EQ(answer["length"], payload.size());
    const auto path = answer["stream"].get<std::string>();
    ASSERT_EQ(path.rfind(testing::kBodyPath, 0), 0u);
    auto body = services::http_open_stream(*http.service, path);
    ASSERT_TRUE(body.has_value());
    EXPECT_FALSE(services::http_open_stream(*http.service, path)) << "opened once";
    EXPECT_EQ(body->status, 201);
    EXPECT_EQ(body->content_type, "application/pdf");
    EXPECT_EQ(body->length, payload.size());

    Reader reader;
    // The body moves into the GIO stream, which from here on is the only way to read it. The
    // stream is declared after the reader, so it is released before the reader's context goes.
    g_autoptr(GInputStream) stream = host::body_input_stream_new(std::move(*body));
    std::string received;
    // 3,145,745 bytes in pieces of at most 8192 take 384 full reads and one for the last 17 bytes,
    // or more if reads come back short.
    char buffer[8192];
    for (;;) {
        auto read = reader.read(stream, buffer, sizeof buffer);
        ASSERT_EQ(read.error, "");
        ASSERT_GE(read.size, 0);
        if (read.size == 0) break;
        received.append(buffer, static_cast<size_t>(read.size));
    }
    EXPECT_EQ(received.size(), payload.size());
    EXPECT_TRUE(received == payload);
    // The request is let go once its end was read, although the stream object itself still exists
    // here.
    EXPECT_TRUE(http.lets_go());
}

TEST(HttpStream, AStreamReadSlowerThanTheServerSendsHoldsOnlyItsBound) {
    const std::string payload = testing::all_bytes(12 * 1024 * 1024 + 5);
    LoopbackServer server([&](const testing::SeenRequest&, const testing::Write& write) {
        write(response(200, "OK", payload, {"Content-Type: application/pdf"}));
    });
    // 256 KiB for a body of 12 MiB, read 4 KiB at a time: the body can only pass through in parts,
    // with the transfer paused and resumed many times.
    constexpr size_t kBound = 256 * 1024;
    Service http(kBound);
    const auto [rid, answer] = http.stream_of(server.url("/doc.pdf"));
    auto body = services::http_open_stream(*http.service, answer["stream"].get<std::string>());
    ASSERT_TRUE(body.has_value());
    Reader reader;
    g_autoptr(GInputStream) stream = host::body_input_stream_new(std::move(*body));
    std::string received;
    char buffer[4096];
    for (;;) {
        auto read = reader.read(stream, buffer, sizeof buffer);
        ASSERT_EQ(read.error, "");
        // Zero is the end of the body. Errors were already caught above, so this does not hide
        // one.
        if (read.size <= 0) break;
        received.append(buffer, static_cast<size_t>(read.size));
        // One write of the engine's may come past the bound.
        ASSERT_LE(services::http_bytes_buffered(*http.service), kBound + 256 * 1024);
    }
    EXPECT_EQ(received.size(), payload.size());
    EXPECT_TRUE(received == payload);
    EXPECT_TRUE(http.lets_go());
}

TEST(HttpStream, ACancelMidStreamEndsTheReadWithTheCancellationText) {
    TricklingServer slow;
    Service http;
    const auto [rid, answer] = http.stream_of(slow.server.url("/slow"));
    auto body = services::http_open_stream(*http.service, answer["stream"].get<std::string>());
    ASSERT_TRUE(body.has_value());
    Reader reader;
    g_autoptr(GInputStream) stream = host::body_input_stream_new(std::move(*body));
    // Larger than the server's whole first burst, so one read can take all that is there and the
    // next has to wait.
    std::vector<char> buffer(1 << 20);
    EXPECT_GT(reader.read(stream, buffer.data(), buffer.size()).size, 0);
    // The page cancels while a read is asked for.
    Reader::Read read;
    // Bytes that had already arrived may still answer a read, so the loop goes on until a read
    // brings none and cancels again each time. The id is copied into the capture because a name
    // from a structured binding cannot portably be captured by reference.
    do read = reader.read(stream, buffer.data(), buffer.size(), nullptr, [&, rid = rid] { http.call("fetch_cancel", {{"rid", rid}}); });
    while (read.size > 0);
    EXPECT_EQ(read.error, "Request cancelled");
    // Asked again, the body answers why it failed, once.
    EXPECT_EQ(http.call("fetch_read_body", {{"rid", rid}, {"encoding", "stream"}}).value, "Request cancelled");
    // The failed request is kept only until its reason has been told once. After that its id is
    // unknown.
    EXPECT_EQ(http.call("fetch_read_body", {{"rid", rid}, {"encoding", "stream"}}).value, "unknown request");
    // The cancel must reach the connection too, not just the reader.
    EXPECT_TRUE(slow.hung_up());
    EXPECT_TRUE(http.lets_go());
}

// Here the reader gives up its own read through GIO, without a fetch_cancel for the request.
TEST(HttpStream, AReaderThatCancelsItsReadIsAnsweredAtOnce) {
    TricklingServer slow;
    Service http;
    const auto [rid, answer] = http.stream_of(slow.server.url("/slow"));
    auto body = services::http_open_stream(*http.service, answer["stream"].get<std::string>());
    Reader reader;
    g_autoptr(GInputStream) stream = host::body_input_stream_new(std::move(*body));
    std::vector<char> buffer(1 << 20);
    // Past the first burst, a read mostly waits for the next few bytes.
    while (reader.read(stream, buffer.data(), buffer.size()).size > 16) {
    }
    g_autoptr(GCancellable) cancellable = g_cancellable_new();
    Reader::Read read;
    // Cancelled while the read is open. The cancellable stays cancelled, so if this read still
    // brings bytes, the next one starts out cancelled and the loop ends.
    do read = reader.read(stream, buffer.data(), buffer.size(), cancellable, [&] { g_cancellable_cancel(cancellable); });
    while (read.size > 0);
    // This is GIO's text for a cancelled operation, not the service's "Request cancelled", which
    // shows that the read was ended from the reader's side.
    EXPECT_EQ(read.error, "Operation was cancelled");
}

TEST(HttpStream, ABodyThePageNeverReadsIsReleased) {
    Service http;
    {
        // Opened, partly read, then let go: the transfer stops.
        TricklingServer slow;
        const auto [rid, answer] = http.stream_of(slow.server.url("/slow"));
        auto body = services::http_open_stream(*http.service, answer["stream"].get<std::string>());
        Reader reader;
        // A plain pointer, because the stream has to be released in the middle of the block,
        // before the checks that follow.
        GInputStream* stream = host::body_input_stream_new(std::move(*body));
        char buffer[8192];
        EXPECT_GT(reader.read(stream, buffer, sizeof buffer).size, 0);
        g_object_unref(stream);
        // Releasing the stream must close the connection. The server would otherwise go on
        // trickling for about a minute.
        EXPECT_TRUE(slow.hung_up());
        EXPECT_TRUE(http.lets_go());
    }
    {
        // Handed out and never opened: let go once stale.
        TricklingServer slow;
        const auto [rid, answer] = http.stream_of(slow.server.url("/slow"));
        services::http_drop_stale(*http.service, Clock::now());
        // The address was handed out but not opened, and such a request counts as held until its
        // deadline.
        EXPECT_EQ(services::http_requests_held(*http.service), 1u) << "not stale yet";
        // Two minutes ahead by argument instead of by waiting. The request is dropped with its
        // transfer, so the address no longer opens and the server sees the client leave.
        services::http_drop_stale(*http.service, Clock::now() + std::chrono::minutes(2));
        EXPECT_FALSE(services::http_open_stream(*http.service, answer["stream"].get<std::string>()));
        EXPECT_TRUE(slow.hung_up());
        EXPECT_TRUE(http.lets_go());
    }
}

}  // namespace
}  // namespace kalvo
