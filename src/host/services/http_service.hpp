// The HTTP service of the page ("plugin:http|..."): requests made by the host
// on the page's behalf, limited to the configured scope, with the response
// body handed over as one stream served from the app's own scheme.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/services/body_stream.hpp"
#include "host/services/command_table.hpp"
#include "host/services/http_slots.hpp"
#include "host/services/http_types.hpp"
#include "host/services/reply.hpp"

namespace kalvo::services {

// The text a call fails with when the page cancels its request.
inline constexpr std::string_view kRequestCancelled = "Request cancelled";

struct HttpServiceSettings {
    HttpStart start;
    std::string body_path;  // address prefix of the body streams on the app's scheme, e.g. "/__kalvo/http-body/"
    // How many transfers run at once, and each priority's share; a request
    // past them waits for its turn.
    HttpSlotLimits slots;
    // Bytes of a body the page is not reading that are buffered before the
    // transfer stops reading from the server, per request and in all; it
    // reads on as the page takes them.
    size_t max_buffered = 8 << 20;
    size_t max_buffered_total = 64 << 20;
    // The longest body a request may have. Past it the transfer stops and
    // the body fails with the text of body_too_large_text, at once when the
    // announced length says so: a body without end (or one the page could
    // not hand to a command anyway) never streams through the window on and on.
    std::uint64_t max_body = std::uint64_t{256} << 20;
    // A body stream that the page does not open within this time is let
    // go; so is a request the page has not called about for this long (a
    // body it never reads, a failure it never asks about).
    std::chrono::steady_clock::duration unclaimed_lifetime = std::chrono::seconds(60);
};

// The failure text of a body longer than `max_body` bytes.
std::string body_too_large_text(std::uint64_t max_body);

struct HttpService;

std::shared_ptr<HttpService> make_http_service(HttpServiceSettings settings);

// `command` is the row's own name, for its refusal texts; `scope_check` is
// applied to the first URL and to every redirect target; `binary` holds the
// page's byte arrays that `args` refers to by index.
using HttpHandler = void (*)(HttpService& service, std::string_view command, const nlohmann::json& args,
                             const std::vector<std::vector<std::uint8_t>>& binary, const UrlCheck& scope_check,
                             const Reply& reply);

// "fetch", "fetch_send", "fetch_read_body", "fetch_cancel",
// "fetch_cancel_body". A fetch's "priority" ("high", "low", else normal)
// picks its share of the transfers (see http_slots.hpp).
std::span<const CommandRow<HttpHandler>> http_commands();

// Runs the row of `command`; false when there is none (nothing answered).
bool http_command(HttpService& service, std::string_view command, const nlohmann::json& args,
                  const std::vector<std::vector<std::uint8_t>>& binary, const UrlCheck& scope_check, const Reply& reply);

// The body stream of `path` (each is opened once), or no value.
std::optional<BodyStream> http_open_stream(HttpService& service, std::string_view path);

// Lets go of the unopened streams and the requests the page left alone for
// longer than the settings' unclaimed_lifetime at `now`.
void http_drop_stale(HttpService& service, std::chrono::steady_clock::time_point now);

// How many requests the service still holds (in progress, or with a body or
// a failure the page has not taken).
size_t http_requests_held(HttpService& service);

// How many bytes of bodies the service holds that the page has not taken.
size_t http_bytes_buffered(HttpService& service);

}  // namespace kalvo::services
