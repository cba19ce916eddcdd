// Reading a response body of the HTTP service as the page does: ask for its
// stream, open it from the body address, and read it through, each read
// waited for (bounded) like the scheme's own reads.
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/services/http_service.hpp"

namespace kalvo::testing {

// Where the app's scheme serves the body streams.
inline constexpr const char* kBodyPath = "kalvo://localhost/__kalvo/http-body/";

// `size` bytes in a pattern that shows a byte lost, doubled or moved.
inline std::string all_bytes(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xff);
    return bytes;
}

struct BodyRead {
    std::string body;
    std::string error;  // the read's failure text, or the answer's when there is no stream
};

// One read of `count` bytes at most; `meanwhile` runs once it is asked for.
inline services::StreamRead read_once(services::BodyStream& stream, char* buffer, std::size_t count,
                                      const std::function<void()>& meanwhile = nullptr) {
    auto promise = std::make_shared<std::promise<services::StreamRead>>();
    auto future = promise->get_future();
    stream.read(buffer, count, [promise](services::StreamRead read) { promise->set_value(std::move(read)); });
    if (meanwhile) meanwhile();
    // A guard against hangs, not a speed check.
    if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        stream.abandon();
        return services::StreamRead{0, std::string("the read was never answered")};
    }
    return future.get();
}

// Reads `stream` to its end or its failure; `after_read` sees each read's size.
inline BodyRead read_through(services::BodyStream stream, const std::function<void(std::size_t)>& after_read = nullptr) {
    BodyRead result;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        auto read = read_once(stream, buffer.data(), buffer.size());
        if (read.error) {
            result.error = *read.error;
            break;
        }
        if (read.size == 0) break;
        result.body.append(buffer.data(), read.size);
        if (after_read) after_read(read.size);
    }
    stream.close();
    return result;
}

// The stream a "fetch_read_body" answer names, opened.
inline std::optional<services::BodyStream> open_answer(services::HttpService& service, const nlohmann::json& answer) {
    if (!answer.is_object() || !answer.contains("stream") || !answer["stream"].is_string()) return std::nullopt;
    return services::http_open_stream(service, answer["stream"].get<std::string>());
}

}  // namespace kalvo::testing
