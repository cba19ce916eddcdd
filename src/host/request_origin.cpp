/*
 * Judges a request by exact comparison of its Origin header with the page's origin, and an upload
 * also by the random key its query must carry.
 */
#include "host/request_origin.hpp"

#include "host/services/random_token.hpp"

namespace kalvo::host {

namespace {

bool same_secret(const std::string& a, const std::string& b) {
    // Two empty strings count as different, so an empty key admits nothing.
    if (a.size() != b.size() || a.empty()) return false;
    // Differences are collected over the full length, so timing does not reveal where the first
    // wrong byte is.
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace

const std::string& upload_key() {
    static const std::string key = services::random_token();
    return key;
}

bool route_request_allowed(const std::optional<std::string>& origin_header, const std::string& page_origin) {
    return !origin_header || *origin_header == page_origin;
}

bool upload_request_allowed(const std::optional<std::string>& origin_header, const std::string& query,
                            const std::string& page_origin) {
    const std::string prefix = std::string(kUploadKeyParameter) + "=";
    if (!route_request_allowed(origin_header, page_origin)) return false;
    if (query.compare(0, prefix.size(), prefix) != 0) return false;
    return same_secret(query.substr(prefix.size()), upload_key());
}

}  // namespace kalvo::host
