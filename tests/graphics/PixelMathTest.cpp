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

TEST(PixelMath, MaskedMixBlendsOrCopiesByTheMaskValue) {
    const int64_t pixels = 256 + 3;  // leaves a tail for the plain loop
    std::vector<uint8_t> n(pixels * 4), o(pixels * 4), mask(pixels), out(pixels * 4);
    for (int64_t i = 0; i < pixels * 4; ++i) n[i] = uint8_t(i * 5 + 1), o[i] = uint8_t(255 - i * 3);
    for (int64_t i = 0; i < pixels; ++i) mask[i] = uint8_t(i * 11);
    uint16_t scale[256], weight[256];
    for (int m = 0; m < 256; ++m) {
        // Every third value copies the old picture, the next the new, the rest blend by m.
        scale[m] = m % 3 == 2 ? 255 : 256;
        weight[m] = m % 3 == 0 ? 0 : m % 3 == 1 ? 256 : uint16_t(m);
    }
    for (bool clear : {false, true}) {
        pixel_math::MaskedMix(out.data(), n.data(), o.data(), mask.data(), pixels, scale, weight, clear);
        for (int64_t i = 0; i < pixels * 4; ++i) {
            const int m = mask[i / 4];
            int want = m % 3 == 0 ? o[i] : m % 3 == 1 ? n[i] : (n[i] * m + o[i] * (255 - m)) / 256;
            if (clear && i % 4 == 3) want = 0;
            ASSERT_EQ(out[i], want) << "byte " << i << " mask " << m;
        }
    }
}
