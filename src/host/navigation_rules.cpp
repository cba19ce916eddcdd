/*
 * Judges addresses by their text alone, from the scheme before the first colon or from a fixed
 * prefix, with no full URL parsing.
 */
#include "host/navigation_rules.hpp"

#include <cctype>

namespace kalvo::host {

std::string scheme_of(const std::string& uri) {
    auto colon = uri.find(':');
    if (colon == std::string::npos) return {};
    std::string scheme = uri.substr(0, colon);
    for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme;
}

bool is_app_route(const std::string& uri, const std::string& origin) {
    // The closing slash is part of the prefix, so "/__kalvo" alone is no route.
    const std::string prefix = origin + "/__kalvo/";
    return uri.compare(0, prefix.size(), prefix) == 0;
}

bool frame_may_load(const std::string& uri, bool is_app_page) {
    if (is_app_page) return true;
    // An address without a colon gives an empty scheme and is refused.
    const std::string scheme = scheme_of(uri);
    return scheme == "http" || scheme == "https" || scheme == "about" || scheme == "blob" || scheme == "data";
}

bool new_window_may_open(const std::string& uri) {
    const std::string scheme = scheme_of(uri);
    return scheme == "http" || scheme == "https";
}

}  // namespace kalvo::host
