/*
 * Validates UTF-8 and trims Unicode white space. The trimming decodes without checks, so text must
 * pass is_valid_utf8 first, and its result is a view into the caller's string, which must outlive
 * it.
 */
#include "lib/print_worker/utf8.hpp"

#include <cstdint>

namespace kalvo {
namespace {

// Decodes the code point at `i`; advances `i`. Assumes valid UTF-8.
char32_t decode(std::string_view s, std::size_t& i) {
    auto b = static_cast<unsigned char>(s[i]);
    // The length comes from the lead byte alone, without a bounds check.
    int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
    i += static_cast<std::size_t>(len);
    return cp;
}

bool is_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

bool is_valid_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        char32_t min;
        // C0, C1 and F5 upwards are left out, as they could begin just overlong forms or values
        // past 0x10FFFF.
        if (b >= 0xC2 && b <= 0xDF) len = 2, min = 0x80;
        else if (b >= 0xE0 && b <= 0xEF) len = 3, min = 0x800;
        else if (b >= 0xF0 && b <= 0xF4) len = 4, min = 0x10000;
        else return false;
        if (i + len > s.size()) return false;
        char32_t cp = b & (0xFF >> (len + 1));
        for (std::size_t k = 1; k < len; ++k) {
            auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // E0 9F BF decodes to 0x7FF, below the 0x800 minimum for three bytes, so it is refused as
        // overlong.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

std::string_view trim_unicode_space(std::string_view s) {
    std::size_t start = 0;
    while (start < s.size()) {
        std::size_t next = start;
        if (!is_space(decode(s, next))) break;
        start = next;
    }
    std::size_t end = start;
    std::size_t content_end = start;
    while (end < s.size()) {
        // decode has already moved `end` past the character, so for " a b " the content ends at 4
        // and inner spaces are kept.
        if (!is_space(decode(s, end))) content_end = end;
    }
    return s.substr(start, content_end - start);
}

}  // namespace kalvo
