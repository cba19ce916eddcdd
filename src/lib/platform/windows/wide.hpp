// UTF-8 inside the program, UTF-16 at the edge of every Windows call.
#pragma once

#include <string>
#include <string_view>

namespace kalvo::platform::windows {

// `text` as UTF-16; each broken UTF-8 sequence becomes U+FFFD.
std::wstring to_wide(std::string_view text);

// `wide` as UTF-8; each unpaired surrogate becomes U+FFFD.
std::string from_wide(std::wstring_view wide);

// `wide` as UTF-8, but an unpaired surrogate is kept as its own three bytes
// (which no UTF-8 reader accepts), so that a text that is no valid Unicode
// stays recognisable as such.
std::string from_wide_keeping_faults(std::wstring_view wide);

}  // namespace kalvo::platform::windows
