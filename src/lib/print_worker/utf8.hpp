// UTF-8 checks and Unicode white-space trimming for the worker's lines.
#pragma once

#include <string_view>

namespace kalvo {

bool is_valid_utf8(std::string_view bytes);

// `text` (valid UTF-8) without Unicode white space at either end.
std::string_view trim_unicode_space(std::string_view text);

}  // namespace kalvo
