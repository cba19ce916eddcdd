// The fast way through a document to print: a JSON array of plain integers
// 0..255 decoded straight into bytes. Anything else (a fraction, an exponent,
// a sign, a value above 255, a syntax fault) is left to the general reader,
// which then gives the exact refusal.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kalvo::dispatch {

// The bytes of `array_text` (exactly one array, nothing around it), or no
// value when it is anything but a plain byte list.
std::optional<std::vector<std::uint8_t>> decode_plain_byte_list(std::string_view array_text);

}  // namespace kalvo::dispatch
