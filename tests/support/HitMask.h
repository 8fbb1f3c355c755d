// Where a value lies in a screen's hit mask (one byte a pixel over the 640x480
// screen), so tests click buttons where the player sees them rather than at
// coordinates written in the test.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/Types.h"

namespace test {

// The first pixel, row after row, that holds `value`; nothing without one (or mask).
inline std::optional<plat::POINT> FirstPixelOf(const uint8_t* mask, int value) {
    for (int32_t y = 0; mask && y < plat::kScreenHeight; ++y)
        for (int32_t x = 0; x < plat::kScreenWidth; ++x)
            if (mask[y * plat::kScreenWidth + x] == value) return plat::POINT{x, y};
    return std::nullopt;
}

// The middle (the mean place) of the pixels that hold `value`; nothing without one.
inline std::optional<plat::POINT> MiddleOf(const uint8_t* mask, int value) {
    int64_t sx = 0, sy = 0, n = 0;
    for (int32_t y = 0; mask && y < plat::kScreenHeight; ++y)
        for (int32_t x = 0; x < plat::kScreenWidth; ++x)
            if (mask[y * plat::kScreenWidth + x] == value) sx += x, sy += y, ++n;
    if (n == 0) return std::nullopt;
    return plat::POINT{int32_t(sx / n), int32_t(sy / n)};
}

}  // namespace test
