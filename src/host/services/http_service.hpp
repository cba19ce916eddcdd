// The HTTP service of the page ("plugin:http|..."): requests made by the host
// on the page's behalf, limited to the configured scope, with the response
// body handed over as one stream served from the app's own scheme, or in
// chunks: bytes served from that scheme, base64 texts or JSON arrays of numbers.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/services/body_buffer.hpp"
#include "host/services/body_stream.hpp"
#include "host/services/http_types.hpp"
#include "host/services/reply.hpp"

namespace kalvo::services {

// The text a call fails with when the page cancels its request.
inline constexpr std::string_view kRequestCancelled = "Request cancelled";

struct HttpServiceSettings {
    HttpStart start;
    std::string body_path;    // address prefix of streams and chunks on the app's scheme, e.g. "/__kalvo/http-body/"
    size_t chunk_bytes = 1 << 20;  // a chunk is handed over once this much is buffered, or at the end
    // Finished responses whose body the page has not read (a status check
    // that never looks at the body) are dropped, oldest first, beyond this.
    size_t max_unread = 64;
    // Each transfer in progress takes a thread and a connection; a fetch
    // beyond this many fails at once with a clear text.
    size_t max_active = 32;
    // A part of a body chunk, or a body stream, that the page does not
    // fetch within this time is let go.
    std::chrono::steady_clock::duration part_lifetime = std::chrono::seconds(60);
};

struct HttpService;

std::shared_ptr<HttpService> make_http_service(HttpServiceSettings settings);

// Runs one of "fetch", "fetch_send", "fetch_read_body", "fetch_cancel",
// "fetch_cancel_body". False when `command` is none of them (nothing answered).
// `scope_check` is applied to the first URL and to every redirect target;
// `binary` holds the page's byte arrays that `args` refers to by index.
bool http_command(HttpService& service, std::string_view command, const nlohmann::json& args,
                  const std::vector<std::vector<std::uint8_t>>& binary, const UrlCheck& scope_check, const Reply& reply);

// The bytes of a chunk's part, taken out (each part is served once), or no value.
std::optional<std::vector<BodySlice>> http_take_part(HttpService& service, std::string_view path);
// The same bytes in one text.
std::optional<std::string> http_take_chunk(HttpService& service, std::string_view path);

// The body stream of `path` (each is opened once), or no value.
std::optional<BodyStream> http_open_stream(HttpService& service, std::string_view path);

// Lets go of the body parts and unopened streams older than the settings'
// part_lifetime at `now`.
void http_drop_stale_parts(HttpService& service, std::chrono::steady_clock::time_point now);

// How many requests the service still holds (in progress, or with a body or
// a failure the page has not taken).
size_t http_requests_held(HttpService& service);

}  // namespace kalvo::services
