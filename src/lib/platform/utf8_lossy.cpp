/*
 * Decodes UTF-8 one character at a time and rebuilds text with U+FFFD for each broken sequence.
 * The rebuilding loop and the decoder share one position: good characters are copied as their
 * original bytes, from where the position stood to where it stands after.
 */
#include "lib/platform/utf8_lossy.hpp"

namespace kalvo {
namespace {

bool in(unsigned char byte, unsigned char low, unsigned char high) {
    return byte >= low && byte <= high;
}

}  // namespace

char32_t next_utf8_char(std::string_view text, std::size_t& pos) {
    const auto lead = static_cast<unsigned char>(text[pos++]);
    if (lead < 0x80) return lead;

    std::size_t needed = 0;
    // Bounds for the second byte only; the narrowed ones below shut out overlong forms, surrogates
    // and values past the last code point.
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
        return kReplacementCharacter;
    }

    for (std::size_t i = 0; i < needed; ++i) {
        if (pos >= text.size()) return kReplacementCharacter;
        const auto byte = static_cast<unsigned char>(text[pos]);
        const bool ok = i == 0 ? in(byte, second_low, second_high) : in(byte, 0x80, 0xBF);
        // The offending byte is not consumed and is decoded next as a lead: E2 82 41 gives U+FFFD,
        // then "A".
        if (!ok) return kReplacementCharacter;
        value = (value << 6) | (byte & 0x3Fu);
        ++pos;
    }
    return value;
}

std::string utf8_lossy(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        const char32_t c = next_utf8_char(text, pos);
        // A genuine U+FFFD in the input also lands here and comes out as the same three bytes.
        if (c == kReplacementCharacter) {
            out += "\xEF\xBF\xBD";
        } else {
            out.append(text.substr(start, pos - start));
        }
    }
    return out;
}

}  // namespace kalvo
