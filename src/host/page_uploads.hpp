// Large byte arguments of the page, posted to the app's scheme before the
// call that uses them, so a document reaches the host as raw bytes instead of
// a base64 text squeezed through the script message channel. A document is
// posted in pieces as it downloads, each appended to one upload, so that
// neither the page nor the host ever holds it more than once.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace kalvo::host {

// The path the bridge posts a byte argument to; it answers the upload's token.
inline constexpr const char* kUploadPath = "/__kalvo/upload";
// The header in which the bridge states an upload's length, so that the host
// reads it into a buffer of that size (a hint only: the bytes that arrive count).
inline constexpr const char* kUploadLengthHeader = "X-Kalvo-Length";
// A piece names the upload it is appended to in this header; without it the
// post starts a new upload.
inline constexpr const char* kUploadIntoHeader = "X-Kalvo-Into";
// The size the whole upload is expected to reach, stated with its first
// piece, so that its buffer is made once at that size (a hint only).
inline constexpr const char* kUploadTotalHeader = "X-Kalvo-Total";

// Limits of the store: one upload, everything held at once, and how long an
// upload waits for its call.
inline constexpr std::size_t kMaxUploadBytes = std::size_t{256} << 20;
inline constexpr std::size_t kMaxHeldUploadBytes = std::size_t{512} << 20;
inline constexpr std::chrono::seconds kUploadLifetime{60};

using UploadClock = std::chrono::steady_clock;

struct PageUpload {
    std::string token;
    std::vector<std::uint8_t> bytes;
    UploadClock::time_point stored;
};

struct PageUploads {
    std::deque<PageUpload> waiting;
    std::size_t held = 0;  // bytes of all waiting uploads
};

// Keeps the bytes until the call that names their token takes them. Only a
// few wait at once: an upload that no call ever claims is dropped, oldest
// first, and after kUploadLifetime. Gives an empty token, storing nothing,
// when the bytes are over kMaxUploadBytes or would take the store over
// kMaxHeldUploadBytes.
// `expected_total` (at most kMaxUploadBytes) sizes the buffer for the pieces
// still to come.
std::string put_upload(PageUploads& uploads, std::vector<std::uint8_t> bytes,
                       UploadClock::time_point now = UploadClock::now(), std::size_t expected_total = 0);

enum class AppendOutcome { appended, unknown, too_large };

// Appends one more piece to the waiting upload `token`, which starts its
// lifetime afresh. An upload the piece would take over kMaxUploadBytes (or
// the store over kMaxHeldUploadBytes) is dropped whole: its call can never run.
AppendOutcome append_upload(PageUploads& uploads, const std::string& token, const std::uint8_t* bytes,
                            std::size_t size, UploadClock::time_point now = UploadClock::now());

// The bytes of `token`, taken out of the store; no value for an unknown token.
std::optional<std::vector<std::uint8_t>> take_upload(PageUploads& uploads, const std::string& token,
                                                     UploadClock::time_point now = UploadClock::now());

// Drops the uploads that have waited longer than kUploadLifetime.
void drop_expired_uploads(PageUploads& uploads, UploadClock::time_point now = UploadClock::now());

}  // namespace kalvo::host
