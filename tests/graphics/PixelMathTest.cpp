// The effects' byte kernels against the integer division they stand for, over
// every value and level, with lengths that leave tails for the plain loop.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/PixelMath.h"

TEST(PixelMath, CrossfadeAndColourBytesMatchTheTables) {
    const int64_t count = 256 * 3 + 13;  // not a multiple of 8 or 16
    std::vector<uint8_t> a(count), b(count), out(count);
    for (int64_t i = 0; i < count; ++i) a[i] = uint8_t(i), b[i] = uint8_t(255 - i * 7);
    for (uint16_t level = 0; level <= 255; ++level) {
        pixel_math::CrossfadeBytes(out.data(), a.data(), b.data(), count, level);
        for (int64_t i = 0; i < count; ++i) {
            const int want = a[i] - a[i] * level / 255 + b[i] * level / 255;
            ASSERT_EQ(out[i], want) << "level " << level << " byte " << i;
        }
        const uint16_t w = level, base[4] = {uint16_t(17 * (255 - w)), uint16_t(255 * (255 - w)), 0, 0};
        const uint8_t colour[4] = {17, 255, 0, 0};
        pixel_math::ColourBytes(out.data(), a.data(), count, base, w);
        for (int64_t i = 0; i < count; ++i) {
            const int want = (colour[i & 3] * (255 - w) + a[i] * w) / 255;
            ASSERT_EQ(out[i], want) << "weight " << w << " byte " << i;
        }
    }
}
