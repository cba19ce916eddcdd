#include "host/url_scope.hpp"

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>

#include <curl/curl.h>

namespace kalvo::host {

using context::glob_match;

namespace {

// The parts of an address that decide where a request goes. The HTTP service
// sends requests with libcurl, so its own parser decides what the parts are:
// what is checked is exactly what would be contacted.
struct UrlParts {
    std::string scheme, host, port, path;  // path includes the query
};

std::optional<std::string> part(CURLU* url, CURLUPart which, unsigned flags) {
    char* text = nullptr;
    if (curl_url_get(url, which, &text, flags) != CURLUE_OK || !text) return std::nullopt;
    std::string out(text);
    curl_free(text);
    return out;
}

std::optional<UrlParts> parse_http_url(std::string_view text) {
    // Whitespace and control characters are never part of an address we send.
    if (std::any_of(text.begin(), text.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; }))
        return std::nullopt;
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
    if (!url) return std::nullopt;
    std::string owned(text);
    if (curl_url_set(url.get(), CURLUPART_URL, owned.c_str(), 0) != CURLUE_OK) return std::nullopt;
    UrlParts p;
    auto scheme = part(url.get(), CURLUPART_SCHEME, 0);
    auto host = part(url.get(), CURLUPART_HOST, 0);
    auto port = part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    auto path = part(url.get(), CURLUPART_PATH, 0);
    if (!scheme || !host || !port || !path || host->empty()) return std::nullopt;
    if (*scheme != "http" && *scheme != "https") return std::nullopt;
    p.scheme = *scheme;
    p.host = *host;
    std::transform(p.host.begin(), p.host.end(), p.host.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    p.port = *port;
    p.path = *path;
    if (auto query = part(url.get(), CURLUPART_QUERY, 0)) p.path += "?" + *query;
    return p;
}

bool http_entry_matches(const nlohmann::json& entry, const UrlParts& target) {
    if (!entry.is_object() || !entry.contains("url") || !entry["url"].is_string()) return false;
    std::string pattern = entry["url"].get<std::string>();
    bool subtree = pattern.size() >= 3 && pattern.compare(pattern.size() - 3, 3, "/**") == 0;
    std::string base = subtree ? pattern.substr(0, pattern.size() - 3) + "/" : pattern;
    auto want = parse_http_url(base);
    if (!want) return false;
    if (want->scheme != target.scheme || want->host != target.host || want->port != target.port)
        return false;
    if (subtree) return target.path.rfind(want->path, 0) == 0;
    return want->path == target.path;
}

}  // namespace

bool http_url_allowed(const ResolvedScope& scope, std::string_view url) {
    auto target = parse_http_url(url);
    if (!target) return false;
    auto matches = [&](const nlohmann::json& e) { return http_entry_matches(e, *target); };
    return std::any_of(scope.allow.begin(), scope.allow.end(), matches) &&
           std::none_of(scope.deny.begin(), scope.deny.end(), matches);
}

std::string http_scope_refusal(std::string_view url) {
    return "url not allowed on the configured scope: " + std::string(url);
}

bool opener_url_allowed(const ResolvedScope& scope, std::string_view url) {
    // Nothing the system's opener would read as a second argument or a
    // different address: no controls, no blanks.
    if (url.empty() || std::any_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; }))
        return false;
    // The scheme is case-insensitive; the rest is matched as written.
    std::string text(url);
    auto colon = text.find(':');
    if (colon == std::string::npos) return false;
    std::transform(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    auto matches = [&](const nlohmann::json& e) {
        return e.is_object() && e.contains("url") && e["url"].is_string() &&
               glob_match(e["url"].get<std::string>(), text);
    };
    return std::any_of(scope.allow.begin(), scope.allow.end(), matches) &&
           std::none_of(scope.deny.begin(), scope.deny.end(), matches);
}

std::string opener_refusal(std::string_view url) { return "Not allowed to open url " + std::string(url); }

}  // namespace kalvo::host
