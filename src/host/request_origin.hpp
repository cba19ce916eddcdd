// Whether a request for one of the app's routes comes from the app's own
// page: the page's requests carry its origin or none (a same-origin GET);
// a frame of another origin, a data: or sandboxed frame ("null") carries its
// own. Uploads must also name the run's upload key, which only the bridge
// relay (in its own script world) knows.
#pragma once

#include <optional>
#include <string>

namespace kalvo::host {

// The query key under which the relay names the upload key.
inline constexpr const char* kUploadKeyParameter = "key";

// The secret of this run, made once from the system's cryptographic source.
const std::string& upload_key();

// True when `origin_header` (the request's Origin, if it has one) is
// `page_origin` or absent.
bool route_request_allowed(const std::optional<std::string>& origin_header, const std::string& page_origin);

// As route_request_allowed, and the request's query is exactly
// "key=" + upload_key().
bool upload_request_allowed(const std::optional<std::string>& origin_header, const std::string& query,
                            const std::string& page_origin);

}  // namespace kalvo::host
