// The URL patterns of the HTTP service's scope and of the opener's scope, as
// functions the services call before they act.
#pragma once

#include <string>
#include <string_view>

#include "context/permissions.hpp"

namespace kalvo::host {

using context::ResolvedScope;

// An HTTP(S) request may go out when `url` matches an allow entry of `scope`
// and no deny entry. Entries are {"url": "<scheme>://<host>[:port]/**"} (or an
// exact URL); scheme, host and port must match exactly, a "/**" tail admits
// every path and query under them.
bool http_url_allowed(const ResolvedScope& scope, std::string_view url);

// "url not allowed on the configured scope: " + url
std::string http_scope_refusal(std::string_view url);

// open_url may hand `url` to the system when it matches an allow entry of the
// opener's global scope ("*" = any sequence) and no deny entry.
bool opener_url_allowed(const ResolvedScope& scope, std::string_view url);

// "Not allowed to open url " + url
std::string opener_refusal(std::string_view url);

}  // namespace kalvo::host
