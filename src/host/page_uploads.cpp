/*
 * Holds uploaded bytes in a queue from their first post until a call takes them by token. Put,
 * append and take each drop expired entries first, then work on the queue. Two rules bind them:
 * `held` equals the summed sizes of the waiting uploads, and the queue runs from the oldest
 * `stored` time to the newest. Nothing here locks, so callers must not use one store from two
 * threads at once.
 */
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

std::deque<PageUpload>::iterator find_upload(PageUploads& uploads, const std::string& token) {
    // An empty token is what a failed put returns, so it never matches an entry.
    return std::find_if(uploads.waiting.begin(), uploads.waiting.end(),
                        [&](const PageUpload& entry) { return !token.empty() && entry.token == token; });
}

}  // namespace

// Looking only at the front is enough because the queue is ordered by `stored`; an upload aged
// exactly 60 seconds already goes.
void drop_expired_uploads(PageUploads& uploads, UploadClock::time_point now) {
    while (!uploads.waiting.empty() && now - uploads.waiting.front().stored >= kUploadLifetime) drop_front(uploads);
}

std::string put_upload(PageUploads& uploads, std::vector<std::uint8_t> bytes, UploadClock::time_point now,
                       std::size_t expected_total) {
    drop_expired_uploads(uploads, now);
    if (bytes.size() > kMaxUploadBytes || uploads.held + bytes.size() > kMaxHeldUploadBytes) return {};
    // A token names one upload of this run; nobody can guess another's.
    std::string token = services::random_token();
    if (token.empty()) return {};
    // Comes after the refusals above, so a rejected upload pushes out no waiting one; a ninth
    // upload replaces the oldest of eight.
    if (uploads.waiting.size() >= kMaxWaiting) drop_front(uploads);
    if (expected_total > bytes.size()) bytes.reserve(std::min(expected_total, kMaxUploadBytes));
    uploads.held += bytes.size();
    uploads.waiting.push_back(PageUpload{token, std::move(bytes), now});
    return token;
}

AppendOutcome append_upload(PageUploads& uploads, const std::string& token, const std::uint8_t* bytes,
                            std::size_t size, UploadClock::time_point now) {
    drop_expired_uploads(uploads, now);
    auto it = find_upload(uploads, token);
    if (it == uploads.waiting.end()) return AppendOutcome::unknown;
    // Taken out before the limits are checked, so `held` counts only the others and this upload's
    // size is added once. On too_large it is simply not put back: 250 MiB plus a 10 MiB piece
    // exceeds 256 MiB, and the token is unknown from then on.
    PageUpload upload = std::move(*it);
    uploads.waiting.erase(it);
    uploads.held -= upload.bytes.size();
    if (upload.bytes.size() + size > kMaxUploadBytes || uploads.held + upload.bytes.size() + size > kMaxHeldUploadBytes)
        return AppendOutcome::too_large;
    upload.bytes.insert(upload.bytes.end(), bytes, bytes + size);
    uploads.held += upload.bytes.size();
    // Kept in the order of their last piece, so the oldest is still dropped first.
    upload.stored = now;
    uploads.waiting.push_back(std::move(upload));
    return AppendOutcome::appended;
}

std::optional<std::vector<std::uint8_t>> take_upload(PageUploads& uploads, const std::string& token,
                                                     UploadClock::time_point now) {
    drop_expired_uploads(uploads, now);
    auto it = find_upload(uploads, token);
    if (it == uploads.waiting.end()) return std::nullopt;
    auto bytes = std::move(it->bytes);
    // Counted on the moved-out vector, since the entry's own no longer holds the bytes.
    uploads.held -= bytes.size();
    uploads.waiting.erase(it);
    return bytes;
}

}  // namespace kalvo::host
