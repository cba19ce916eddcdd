/*
 * Sorts libcurl's result codes into network failures and all others, and words the error text by
 * that choice.
 */
#include "host/linux/engines/curl_failure.hpp"

namespace kalvo::host {

bool is_network_failure(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_HTTP2:
        case CURLE_PARTIAL_FILE:
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_HTTP2_STREAM:
        case CURLE_HTTP3:
        case CURLE_QUIC_CONNECT_ERROR:
        case CURLE_PROXY:
            return true;
        // Local causes, such as a malformed URL or a write callback that refused data, land here.
        default:
            return false;
    }
}

// For CURLE_COULDNT_CONNECT, url "u" and detail "refused" the text is "network error: error
// sending request for url (u): refused"; CURLE_WRITE_ERROR with the same detail gives just
// "refused".
std::string curl_failure_text(CURLcode code, const std::string& url, const std::string& detail) {
    std::string text = detail.empty() ? std::string(curl_easy_strerror(code)) : detail;
    if (!is_network_failure(code)) return text;
    return "network error: error sending request for url (" + url + "): " + text;
}

}  // namespace kalvo::host
