/*
 * Decodes, checks, repairs, encodes and trims UTF-8 text. One strict decoder takes a position by
 * reference and moves it; checking, lossy copying and trimming all run on it, so they agree on
 * where a broken sequence ends. Each decoding call consumes at least one byte, which is what makes
 * those loops end on damaged input.
 */
#include "lib/text/utf8.hpp"

namespace kalvo {
namespace {

bool in(unsigned char byte, unsigned char low, unsigned char high) {
    return byte >= low && byte <= high;
}

}  // namespace

std::optional<char32_t> decode_utf8_char(std::string_view text, std::size_t& pos) {
    const auto lead = static_cast<unsigned char>(text[pos++]);
    if (lead < 0x80) return lead;

    std::size_t needed = 0;
    // Some leads narrow the range of the second byte alone. That shuts out overlong forms: E0 80
    // 80 fails because 80 is below A0.
    unsigned char second_low = 0x80, second_high = 0xBF;
    char32_t value = 0;
    if (in(lead, 0xC2, 0xDF)) {
        needed = 1;
        value = lead & 0x1Fu;
    } else if (in(lead, 0xE0, 0xEF)) {
        needed = 2;
        value = lead & 0x0Fu;
        if (lead == 0xE0) second_low = 0xA0;
        if (lead == 0xED) second_high = 0x9F;  // no surrogates
    } else if (in(lead, 0xF0, 0xF4)) {
        needed = 3;
        value = lead & 0x07u;
        if (lead == 0xF0) second_low = 0x90;
        if (lead == 0xF4) second_high = 0x8F;  // nothing above U+10FFFF
    } else {
        return std::nullopt;
    }

    // `pos` passes accepted bytes only, so the byte that breaks a sequence is read again as a
    // possible lead: in E0 A0 followed by a dot, `pos` stops at the dot.
    for (std::size_t i = 0; i < needed; ++i) {
        if (pos >= text.size()) return std::nullopt;
        const auto byte = static_cast<unsigned char>(text[pos]);
        const bool ok = i == 0 ? in(byte, second_low, second_high) : in(byte, 0x80, 0xBF);
        if (!ok) return std::nullopt;
        value = (value << 6) | (byte & 0x3Fu);
        ++pos;
    }
    return value;
}

char32_t next_utf8_char(std::string_view text, std::size_t& pos) {
    return decode_utf8_char(text, pos).value_or(kReplacementCharacter);
}

bool is_valid_utf8(std::string_view bytes) {
    std::size_t pos = 0;
    while (pos < bytes.size())
        if (!decode_utf8_char(bytes, pos)) return false;
    return true;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // U+0645 becomes D9 85: its upper five bits are 19, its lower six are 05.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string utf8_lossy(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        if (decode_utf8_char(text, pos)) {
            out.append(text.substr(start, pos - start));
        } else {
            out += "\xEF\xBF\xBD";
        }
    }
    return out;
}

bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_unicode_space(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t next = start;
        if (!is_unicode_space(next_utf8_char(text, next))) break;
        start = next;
    }
    // `content_end` moves only after a character that is no space, so inner blanks stay: for "a b
    // " it goes to 1, then 3. Text of blanks alone leaves both at the end and gives an empty view.
    std::size_t pos = start, content_end = start;
    while (pos < text.size()) {
        if (!is_unicode_space(next_utf8_char(text, pos))) content_end = pos;
    }
    return text.substr(start, content_end - start);
}

}  // namespace kalvo
