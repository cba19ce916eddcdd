// Large byte arguments of the page, posted to the app's scheme before the
// call that uses them, so a document reaches the host as raw bytes instead of
// a base64 text squeezed through the script message channel.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kalvo::host {

// The path the bridge posts a byte argument to; it answers the upload's token.
inline constexpr const char* kUploadPath = "/__kalvo/upload";

struct PageUploads {
    std::deque<std::pair<std::string, std::vector<std::uint8_t>>> waiting;
    std::uint64_t next = 0;
};

// Keeps the bytes until the call that names their token takes them. Only a
// few wait at once: an upload that no call ever claims is dropped, oldest first.
std::string put_upload(PageUploads& uploads, std::vector<std::uint8_t> bytes);

// The bytes of `token`, taken out of the store; no value for an unknown token.
std::optional<std::vector<std::uint8_t>> take_upload(PageUploads& uploads, const std::string& token);

}  // namespace kalvo::host
