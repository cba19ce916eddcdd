/*
 * Converts text between UTF-8 and UTF-16; both directions from UTF-16 share one loop, which joins
 * surrogate pairs and differs just in how it treats a lone one.
 */
#include "lib/platform/windows/wide.hpp"

#include "lib/text/utf8.hpp"

namespace kalvo::platform::windows {
namespace {

bool is_high(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

std::string convert(std::wstring_view wide, bool keep_faults) {
    std::string out;
    out.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t c = static_cast<char16_t>(wide[i]);
        if (is_high(c) && i + 1 < wide.size() && is_low(static_cast<char16_t>(wide[i + 1]))) {
            const char32_t low = static_cast<char16_t>(wide[++i]);
            // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        } else if (is_high(c) || is_low(c)) {
            if (!keep_faults) c = kReplacementCharacter;
        }
        append_utf8(out, c);
    }
    return out;
}

}  // namespace

std::wstring to_wide(std::string_view text) {
    std::wstring wide;
    // Valid UTF-8 has at least as many bytes as UTF-16 has units, so the byte count is enough
    // room.
    wide.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char32_t c = next_utf8_char(text, pos);
        if (c >= 0x10000) {
            // The reverse of the joining in convert: 0x1F600 - 0x10000 = 0xF600, which splits into
            // 0x3D and 0x200, giving D83D DE00.
            wide += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
            wide += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            wide += static_cast<wchar_t>(c);
        }
    }
    return wide;
}

std::string from_wide(std::wstring_view wide) { return convert(wide, false); }

std::string from_wide_keeping_faults(std::wstring_view wide) { return convert(wide, true); }

}  // namespace kalvo::platform::windows
