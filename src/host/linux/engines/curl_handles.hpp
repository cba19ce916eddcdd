// Owners of libcurl's handles: each is freed by its own clean-up function
// when its owner goes, whichever way the code leaves.
#pragma once

#include <curl/curl.h>

#include <memory>

namespace kalvo::host {

struct CurlEasyCleanup {
    void operator()(CURL* handle) const noexcept { curl_easy_cleanup(handle); }
};
struct CurlMultiCleanup {
    void operator()(CURLM* handle) const noexcept { curl_multi_cleanup(handle); }
};
struct CurlShareCleanup {
    void operator()(CURLSH* handle) const noexcept { curl_share_cleanup(handle); }
};
struct CurlListFree {
    void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
};

using CurlEasy = std::unique_ptr<CURL, CurlEasyCleanup>;
using CurlMulti = std::unique_ptr<CURLM, CurlMultiCleanup>;
using CurlShare = std::unique_ptr<CURLSH, CurlShareCleanup>;
using CurlList = std::unique_ptr<curl_slist, CurlListFree>;  // header lines, cookie lines

}  // namespace kalvo::host
