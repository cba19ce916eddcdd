#include "host/linux/engines/cookie_jar.hpp"

#include <string_view>

#include "lib/platform/private_files.hpp"

namespace kalvo::host {
namespace {

constexpr std::size_t kMaxJarBytes = 4 * 1024 * 1024;
constexpr std::string_view kHeader = "# Netscape HTTP Cookie File\n";

// curl reads and writes the share's cookies through an easy handle.
struct ShareHandle {
    CURL* easy = curl_easy_init();
    explicit ShareHandle(CURLSH* share) {
        if (easy != nullptr) curl_easy_setopt(easy, CURLOPT_SHARE, share);
    }
    ShareHandle(const ShareHandle&) = delete;
    ShareHandle& operator=(const ShareHandle&) = delete;
    ~ShareHandle() {
        if (easy != nullptr) curl_easy_cleanup(easy);
    }
};

}  // namespace

void load_cookie_jar(CookieJar& jar, CURLSH* share) {
    if (jar.file.empty()) return;
    const auto contents =
        platform::read_private_file(jar.file.parent_path(), jar.file.filename().string(), kMaxJarBytes);
    if (!contents) return;
    ShareHandle handle(share);
    if (handle.easy == nullptr) return;
    std::string_view rest = *contents;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        std::string line(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Netscape lines only; "#HttpOnly_" marks a cookie, not a comment.
        if (line.empty() || (line[0] == '#' && line.rfind("#HttpOnly_", 0) != 0)) continue;
        if (line.rfind("Set-Cookie:", 0) == 0) continue;
        curl_easy_setopt(handle.easy, CURLOPT_COOKIELIST, line.c_str());
    }
    std::lock_guard lock(jar.mutex);
    jar.written = *contents;
}

void save_cookie_jar(CookieJar& jar, CURLSH* share) {
    if (jar.file.empty()) return;
    ShareHandle handle(share);
    if (handle.easy == nullptr) return;
    curl_slist* cookies = nullptr;
    if (curl_easy_getinfo(handle.easy, CURLINFO_COOKIELIST, &cookies) != CURLE_OK) return;
    std::string text(kHeader);
    for (const curl_slist* at = cookies; at != nullptr; at = at->next) text.append(at->data).append("\n");
    curl_slist_free_all(cookies);

    std::lock_guard lock(jar.mutex);
    if (text == jar.written) return;
    if (!platform::replace_private_file(jar.file.parent_path(), jar.file.filename().string(), text)) jar.written = text;
}

}  // namespace kalvo::host
