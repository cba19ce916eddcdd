/*
 * Reads the address of a local back-end strictly and moves addresses written for the default one
 * onto it. The environment reader hands its text to the parser, and the origin and port it gets
 * back travel together into the rewriting step. Nothing is kept between calls.
 */
#include "context/stand_in.hpp"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace kalvo::context {

std::optional<StandIn> parse_stand_in(std::string_view text) {
    // One slash only: with two, the second stays behind the digits and fails the end check below.
    if (!text.empty() && text.back() == '/') text.remove_suffix(1);
    std::string_view host;
    for (std::string_view prefix : {"http://127.0.0.1:", "http://localhost:"}) {
        if (text.substr(0, prefix.size()) == prefix) host = prefix;
    }
    if (host.empty()) return std::nullopt;
    const std::string_view digits = text.substr(host.size());
    // The five-digit limit keeps the number well inside an int; 99999 still gets this far and is
    // refused by the range check.
    if (digits.empty() || digits.size() > 5 || digits[0] == '0') return std::nullopt;
    int port = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    if (ec != std::errc() || end != digits.data() + digits.size() || port < 1 || port > 65535) return std::nullopt;
    return StandIn{std::string(text), port};
}

StandIn stand_in_from_environment() {
    const char* given = std::getenv(kStandInVariable);
    if (!given || !*given) return StandIn{std::string(kStandInDefault), kStandInDefaultPort};
    if (auto parsed = parse_stand_in(given)) return *parsed;
    std::fprintf(stderr, "kalvo: %s must be http://127.0.0.1:<port> or http://localhost:<port>, not \"%s\"\n",
                 kStandInVariable, given);
    throw std::invalid_argument("bad stand-in address");
}

std::string on_stand_in(std::string_view address, const StandIn& stand_in) {
    for (std::string_view origin : {"http://127.0.0.1:4000/", "http://localhost:4000/"}) {
        if (address.substr(0, origin.size()) == origin)
            return stand_in.origin + std::string(address.substr(origin.size() - 1));
    }
    return std::string(address);
}

}  // namespace kalvo::context
