#include "host/page_uploads.hpp"

#include <algorithm>

#include "host/services/random_token.hpp"

namespace kalvo::host {

namespace {

constexpr std::size_t kMaxWaiting = 8;

void drop_front(PageUploads& uploads) {
    uploads.held -= uploads.waiting.front().bytes.size();
    uploads.waiting.pop_front();
}

}  // namespace

void drop_expired_uploads(PageUploads& uploads, UploadClock::time_point now) {
    while (!uploads.waiting.empty() && now - uploads.waiting.front().stored >= kUploadLifetime) drop_front(uploads);
}

std::string put_upload(PageUploads& uploads, std::vector<std::uint8_t> bytes, UploadClock::time_point now) {
    drop_expired_uploads(uploads, now);
    if (bytes.size() > kMaxUploadBytes || uploads.held + bytes.size() > kMaxHeldUploadBytes) return {};
    // A token names one upload of this run; nobody can guess another's.
    std::string token = services::random_token();
    if (token.empty()) return {};
    if (uploads.waiting.size() >= kMaxWaiting) drop_front(uploads);
    uploads.held += bytes.size();
    uploads.waiting.push_back(PageUpload{token, std::move(bytes), now});
    return token;
}

std::optional<std::vector<std::uint8_t>> take_upload(PageUploads& uploads, const std::string& token,
                                                     UploadClock::time_point now) {
    drop_expired_uploads(uploads, now);
    auto it = std::find_if(uploads.waiting.begin(), uploads.waiting.end(),
                           [&](const PageUpload& entry) { return !token.empty() && entry.token == token; });
    if (it == uploads.waiting.end()) return std::nullopt;
    auto bytes = std::move(it->bytes);
    uploads.held -= bytes.size();
    uploads.waiting.erase(it);
    return bytes;
}

}  // namespace kalvo::host
