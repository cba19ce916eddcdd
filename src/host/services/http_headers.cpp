/*
 * Finds header values by name and turns a Content-Length into a number. The length goes through
 * the lookup, so the first of several headers with one name decides.
 */
#include "host/services/http_headers.hpp"

#include <limits>

namespace kalvo::services {
namespace {

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
    return true;
}

std::optional<std::string> header_value(const HeaderList& headers, std::string_view name) {
    for (const auto& [key, value] : headers)
        if (same_ignoring_case(key, name)) return value;
    return std::nullopt;
}

std::optional<std::uint64_t> content_length(const HeaderList& headers) {
    const auto text = header_value(headers, "content-length");
    if (!text || text->empty()) return std::nullopt;
    constexpr auto kLargest = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t length = 0;
    for (char c : *text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Testing before multiplying keeps the sum from wrapping: for digit 5 the bound is
        // 1844674407370955161, and a larger `length` becomes the maximum. It stays there, but the
        // loop goes on, so a later non-digit still gives no value.
        length = length > (kLargest - digit) / 10 ? kLargest : length * 10 + digit;
    }
    return length;
}

}  // namespace kalvo::services
