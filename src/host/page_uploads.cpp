#include "host/page_uploads.hpp"

#include <algorithm>
#include <random>

namespace kalvo::host {

namespace {
constexpr std::size_t kMaxWaiting = 8;
}

std::string put_upload(PageUploads& uploads, std::vector<std::uint8_t> bytes) {
    // A token names one upload of this run; the page never sees another's.
    static std::random_device entropy;
    std::string token = std::to_string(++uploads.next) + "-" + std::to_string(entropy());
    if (uploads.waiting.size() >= kMaxWaiting) uploads.waiting.pop_front();
    uploads.waiting.emplace_back(token, std::move(bytes));
    return token;
}

std::optional<std::vector<std::uint8_t>> take_upload(PageUploads& uploads, const std::string& token) {
    auto it = std::find_if(uploads.waiting.begin(), uploads.waiting.end(),
                           [&](const auto& entry) { return entry.first == token; });
    if (it == uploads.waiting.end()) return std::nullopt;
    auto bytes = std::move(it->second);
    uploads.waiting.erase(it);
    return bytes;
}

}  // namespace kalvo::host
