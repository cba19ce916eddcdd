// The HTTP transfer engine on libcurl: one thread per transfer, a cookie jar
// shared by every transfer and written to disk after each one.
#pragma once

#include <filesystem>

#include "host/services/http_types.hpp"

namespace kalvo::host {

struct CurlEngineSettings {
    std::filesystem::path cookie_file;  // loaded once at start, rewritten after every transfer
    long connect_timeout_seconds = 30;
    int max_redirects = 20;
};

// Creates the engine (the jar is loaded here) and gives its start function.
// The engine lives as long as any copy of the function or any transfer.
services::HttpStart make_curl_engine(const CurlEngineSettings& settings);

}  // namespace kalvo::host
