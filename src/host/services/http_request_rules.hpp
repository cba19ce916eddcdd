// The request parts a browser never lets page script set, refused here too:
// the HTTP service sends what the page asks on a connection of the host's,
// so a length, framing or host header of the page's would let it put a
// request of its own on the wire.
#pragma once

#include <string>

#include "lib/result.hpp"

namespace kalvo::services {

// Fails with the refusal for a header the page may not set (by its name, any
// case, or for the method-override headers by a forbidden method as value).
Result<void> forbidden_header_refusal(const std::string& name, const std::string& value);

// Whether `name` (any case) carries a credential of the page's: the device
// token, an authorization or a cookie. Such headers are dropped when a
// redirect leaves the origin they were meant for.
bool is_credential_header(const std::string& name);

// Fails with the refusal for CONNECT, TRACE and TRACK (any case).
Result<void> forbidden_method_refusal(const std::string& method);

}  // namespace kalvo::services
