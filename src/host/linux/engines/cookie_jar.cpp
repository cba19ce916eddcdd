/*
 * Moves cookies between a curl share and a private file of Netscape cookie lines. Loading feeds
 * the file's lines to the share one at a time; saving lists the share's cookies, builds the whole
 * text and writes it only if it differs from the remembered one. The jar's mutex guards that
 * memory and the write.
 */
#include "host/linux/engines/cookie_jar.hpp"

#include <string_view>

#include "host/linux/engines/curl_handles.hpp"
#include "lib/platform/private_files.hpp"

namespace kalvo::host {
namespace {

constexpr std::size_t kMaxJarBytes = 4 * 1024 * 1024;
constexpr std::string_view kHeader = "# Netscape HTTP Cookie File\n";

// curl reads and writes the share's cookies through an easy handle.
CurlEasy handle_on(CURLSH* share) {
    CurlEasy easy(curl_easy_init());
    if (easy) curl_easy_setopt(easy.get(), CURLOPT_SHARE, share);
    return easy;
}

}  // namespace

void load_cookie_jar(CookieJar& jar, CURLSH* share) {
    if (jar.file.empty()) return;
    const auto contents =
        platform::read_private_file(jar.file.parent_path(), jar.file.filename().string(), kMaxJarBytes);
    if (!contents) return;
    const CurlEasy easy = handle_on(share);
    if (!easy) return;
    std::string_view rest = *contents;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        std::string line(rest.substr(0, end));
        // A last line without a newline is taken whole, so "a\r\nb" gives "a" and then "b".
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Netscape lines only; "#HttpOnly_" marks a cookie, not a comment.
        if (line.empty() || (line[0] == '#' && line.rfind("#HttpOnly_", 0) != 0)) continue;
        // curl's option would accept header-style lines too; they are kept out here.
        if (line.rfind("Set-Cookie:", 0) == 0) continue;
        curl_easy_setopt(easy.get(), CURLOPT_COOKIELIST, line.c_str());
    }
    std::lock_guard lock(jar.mutex);
    // Kept byte for byte, comments included, so a file laid out differently from what saving
    // builds counts as changed.
    jar.written = *contents;
}

void save_cookie_jar(CookieJar& jar, CURLSH* share) {
    if (jar.file.empty()) return;
    const CurlEasy easy = handle_on(share);
    if (!easy) return;
    curl_slist* listed = nullptr;
    if (curl_easy_getinfo(easy.get(), CURLINFO_COOKIELIST, &listed) != CURLE_OK) return;
    const CurlList cookies(listed);
    std::string text(kHeader);
    // With no cookies the list is null and the text is the header line alone.
    for (const curl_slist* at = cookies.get(); at != nullptr; at = at->next) text.append(at->data).append("\n");

    std::lock_guard lock(jar.mutex);
    if (text == jar.written) return;
    if (!platform::replace_private_file(jar.file.parent_path(), jar.file.filename().string(), text)) jar.written = text;
}

}  // namespace kalvo::host
