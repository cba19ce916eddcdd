// UTF-8 as this program reads it: strict decoding, text that may be damaged
// (every broken sequence counts as one character, U+FFFD, the way text
// decoders conventionally treat it), and Unicode white space.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kalvo {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes the character at `pos` and moves `pos` past it; no value for a
// broken sequence, with `pos` moved past its longest valid-looking beginning
// (at least one byte). Overlong forms, surrogates and anything above
// U+10FFFF are broken. `pos` must be below text.size().
std::optional<char32_t> decode_utf8_char(std::string_view text, std::size_t& pos);

// As decode_utf8_char, with U+FFFD for a broken sequence.
char32_t next_utf8_char(std::string_view text, std::size_t& pos);

// True when `bytes` holds no broken sequence.
bool is_valid_utf8(std::string_view bytes);

// Appends `c` (a scalar value: no surrogate, at most U+10FFFF) encoded.
void append_utf8(std::string& out, char32_t c);

// `text` with every broken sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view text);

// Unicode's White_Space property.
bool is_unicode_space(char32_t c);

// `text` without Unicode white space at either end.
std::string_view trim_unicode_space(std::string_view text);

}  // namespace kalvo
