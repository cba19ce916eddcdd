/*
 * Decides which headers and methods the page may not use, and which headers count as credentials.
 * Names and methods are lowered first and then compared with lowercase lists, so a new entry must
 * be lowercase to match. Most headers are judged by name alone; the method-override ones also have
 * their value split and put to the same test as a real method.
 */
#include "host/services/http_request_rules.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace kalvo::services {
namespace {

constexpr std::array<std::string_view, 21> kForbiddenHeaders{
    "accept-charset", "accept-encoding", "access-control-request-headers", "access-control-request-method",
    "connection", "content-length", "cookie", "cookie2", "date", "dnt", "expect", "host", "keep-alive",
    "origin", "referer", "set-cookie", "te", "trailer", "transfer-encoding", "upgrade", "via"};

constexpr std::array<std::string_view, 3> kMethodOverrides{"x-http-method", "x-http-method-override",
                                                           "x-method-override"};

// Separate from the refusal list: the page may set "authorization" and "x-device-token", yet both
// count as credentials here.
constexpr std::array<std::string_view, 5> kCredentialHeaders{"authorization", "proxy-authorization", "x-device-token",
                                                              "cookie", "cookie2"};

std::string lower(std::string text) {
    // The cast matters: std::tolower is undefined for negative values, which a plain char above
    // 127 can be.
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool starts_with(const std::string& text, std::string_view prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

bool is_forbidden_method(std::string method) {
    method = lower(std::move(method));
    return method == "connect" || method == "trace" || method == "track";
}

// The comma-separated values of a method-override header, trimmed.
bool names_forbidden_method(const std::string& value) {
    std::size_t at = 0;
    // With `<=`, an `at` equal to the size gives one last empty item, which is skipped; the next
    // step goes past the end and stops the loop. "GET, TRACE" gives "GET", then " TRACE", trimmed
    // from index 1 to 5 and found forbidden.
    while (at <= value.size()) {
        std::size_t comma = value.find(',', at);
        if (comma == std::string::npos) comma = value.size();
        std::string item = value.substr(at, comma - at);
        const auto first = item.find_first_not_of(" \t");
        const auto last = item.find_last_not_of(" \t");
        if (first != std::string::npos && is_forbidden_method(item.substr(first, last - first + 1))) return true;
        at = comma + 1;
    }
    return false;
}

}  // namespace

bool is_credential_header(const std::string& name) {
    const std::string key = lower(name);
    return std::find(kCredentialHeaders.begin(), kCredentialHeaders.end(), key) != kCredentialHeaders.end();
}

Result<void> forbidden_header_refusal(const std::string& name, const std::string& value) {
    const std::string key = lower(name);
    // An override header is refused only for what it names: "X-HTTP-Method-Override: PUT" passes,
    // while "GET, TRACE" as its value fails.
    const bool forbidden =
        std::find(kForbiddenHeaders.begin(), kForbiddenHeaders.end(), key) != kForbiddenHeaders.end() ||
        starts_with(key, "proxy-") || starts_with(key, "sec-") ||
        (std::find(kMethodOverrides.begin(), kMethodOverrides.end(), key) != kMethodOverrides.end() &&
         names_forbidden_method(value));
    if (!forbidden) return Result<void>::ok();
    return Result<void>::fail("forbidden header: " + name + " cannot be set by the page");
}

Result<void> forbidden_method_refusal(const std::string& method) {
    if (!is_forbidden_method(method)) return Result<void>::ok();
    return Result<void>::fail("forbidden method: " + method + " cannot be used by the page");
}

}  // namespace kalvo::services
