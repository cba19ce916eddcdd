// The default window icon: 32 by 32 pixels of raw 8-bit RGBA.
#pragma once

#include <cstdint>

namespace kalvo::context {

inline constexpr std::uint32_t kWindowIconSize = 32;
// kWindowIconSize * kWindowIconSize * 4 bytes, in the program's read-only data.
const unsigned char* window_icon_rgba();

}  // namespace kalvo::context
