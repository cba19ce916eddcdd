#include "context/window_icon.hpp"

#include <array>

namespace kalvo::context {

namespace {

// A round brand-coloured mark with a light bar, drawn once at compile time so
// the pixels sit in read-only data like any other constant.
constexpr std::array<unsigned char, kWindowIconSize * kWindowIconSize * 4> draw() {
    std::array<unsigned char, kWindowIconSize * kWindowIconSize * 4> px{};
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const int dx = 2 * x - 31, dy = 2 * y - 31;
            const int r2 = dx * dx + dy * dy;
            unsigned char* p = &px[static_cast<std::size_t>((y * 32 + x) * 4)];
            if (r2 > 31 * 31) continue;  // transparent outside the disc
            const bool bar = (x >= 10 && x <= 13 && y >= 8 && y <= 23) ||
                             (x >= 14 && x <= 21 && (x - 14 == 23 - y || x - 14 == y - 8) && y >= 8 && y <= 23);
            p[0] = bar ? 245 : 18;
            p[1] = bar ? 248 : 140;
            p[2] = bar ? 250 : 130;
            p[3] = 255;
        }
    }
    return px;
}

constexpr auto kPixels = draw();

}  // namespace

const unsigned char* window_icon_rgba() { return kPixels.data(); }

}  // namespace kalvo::context
