// Records shared by the HTTP service and the transfer engine behind it.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/result.hpp"

namespace kalvo::services {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    HeaderList headers;
    std::string body;  // raw bytes; empty means no body
};

// The status line and headers of the final response (redirects already followed).
struct HttpHead {
    long status = 0;
    std::string status_text;
    std::string url;
    HeaderList headers;
};

// A URL check: passes when the URL may be reached, else fails with the refusal text.
using UrlCheck = std::function<Result<void>(const std::string& url)>;

// Flow control of one response body between the sink's owner and the
// engine. While the flow is held the engine reads no more of the body (the
// bytes wait in the connection, and the server waits with them); releasing
// it wakes the engine, which then reads on.
struct HttpFlow {
    std::mutex mutex;
    bool held = false;
    std::function<void()> wake;  // set by the engine

    bool is_held() {
        std::lock_guard lock(mutex);
        return held;
    }
    void hold() {
        std::lock_guard lock(mutex);
        held = true;
    }
    void release() {
        std::function<void()> waker;
        {
            std::lock_guard lock(mutex);
            if (!held) return;
            held = false;
            waker = wake;
        }
        if (waker) waker();
    }
    void on_release(std::function<void()> waker) {
        std::lock_guard lock(mutex);
        wake = std::move(waker);
    }
};

// What a transfer reports, from the engine's own thread. `on_head` comes at
// most once and before any `on_data`; `on_end` comes exactly once, last,
// failed with an error text when the transfer failed.
struct HttpSink {
    std::function<void(HttpHead)> on_head;
    std::function<void(std::string_view)> on_data;
    std::function<void(Result<void>)> on_end;
    std::shared_ptr<HttpFlow> flow;  // optional: without one the body is read as fast as it comes
};

// Starts a transfer on a thread of the engine's own and gives the function
// that cancels it. Cancelling stops network activity at once; the sink then
// gets its `on_end` soon after, which callers may ignore.
using HttpStart = std::function<std::function<void()>(HttpRequest, UrlCheck redirect_check, HttpSink)>;

}  // namespace kalvo::services
