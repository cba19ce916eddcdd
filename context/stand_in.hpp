// The back-end stand-in of a development build: the local server the page,
// the HTTP scope and the updater talk to in place of the platform's hosts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kalvo::context {

// Where the stand-in listens unless the environment says otherwise; also the
// port the fixed HTTP scope of every build names.
inline constexpr std::string_view kStandInDefault = "http://127.0.0.1:4000";
inline constexpr int kStandInDefaultPort = 4000;

// The environment setting a development build reads the stand-in's address
// from (a production build never reads it).
inline constexpr const char* kStandInVariable = "KALVO_DEV_BACKEND_URL";

struct StandIn {
    std::string origin;  // "http://127.0.0.1:<port>" or "http://localhost:<port>", no slash
    int port = 0;
};

// Plain http reaches this machine only: the address must be http on
// 127.0.0.1 or localhost with an explicit port, with nothing after it but
// one optional slash. No value for anything else.
std::optional<StandIn> parse_stand_in(std::string_view text);

// The development build's stand-in: the environment's address, or the
// default when it is unset or empty. A set address that does not parse
// throws std::invalid_argument (after saying so on standard error): a
// program quietly talking to another server would hide the mistake.
StandIn stand_in_from_environment();

// `address` moved onto `stand_in` when it names the default stand-in
// (http on 127.0.0.1 or localhost, port 4000); any other address as it is.
std::string on_stand_in(std::string_view address, const StandIn& stand_in);

}  // namespace kalvo::context
