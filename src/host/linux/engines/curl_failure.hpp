// The texts a failed libcurl transfer ends with.
#pragma once

#include <curl/curl.h>

#include <string>

namespace kalvo::host {

// True for the failures of the network itself: no connection, a connection
// cut or answered with nothing, a name that does not resolve, a TLS
// handshake that fails, a time-out.
bool is_network_failure(CURLcode code);

// The text of a failed transfer to `url`: a network failure names itself
// as one ("network error: error sending request for url (<url>): <detail>"),
// so that the page tells the operator the server cannot be reached; any
// other failure keeps libcurl's own text. `detail` is libcurl's error
// buffer, or empty for its generic text of `code`.
std::string curl_failure_text(CURLcode code, const std::string& url, const std::string& detail);

}  // namespace kalvo::host
