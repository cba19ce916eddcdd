// Reading UTF-8 that may be damaged: every broken sequence counts as one
// character, U+FFFD, the way text decoders conventionally treat it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kalvo {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes the character at `pos` and moves `pos` past it. A broken sequence
// gives U+FFFD and moves past its longest valid-looking beginning (at least one
// byte). `pos` must be below text.size().
char32_t next_utf8_char(std::string_view text, std::size_t& pos);

// `text` with every broken sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view text);

}  // namespace kalvo
