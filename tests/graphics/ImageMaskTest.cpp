// Masks of the tagged pictures are built eight pixels a byte alongside the
// pixels: every bit must sit under its own pixel, in whole bytes and in the
// partial byte that ends a row.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "graphics/ImageReader.h"
#include "graphics/Surface.h"
#include "tools/picenc/PicEnc.h"

namespace {

using picenc::Bytes;

// 21 pixels a row: two whole mask bytes and five bits of a third. Black falls
// on a different set of columns in each row, so every bit position is both
// transparent and opaque somewhere.
constexpr int32_t kWidth = 21, kHeight = 4;

bool IsBlackAt(int32_t x, int32_t y) { return (x * 5 + y) % 3 == 0; }

picenc::Image Picture() {
    picenc::Image image(kWidth, kHeight);
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            // Colours with a zero channel or two: only all three at 0 is black.
            if (!IsBlackAt(x, y))
                image.Set(x, y, uint8_t(x % 2 ? 0 : 9), uint8_t(y == 1 ? 0 : 40), uint8_t(x));
        }
    }
    return image;
}

void ExpectMaskAndPixels(const CSurface& s, const picenc::Image& image, bool indexed) {
    ASSERT_EQ(s.GetSize().cx, kWidth);
    ASSERT_EQ(s.GetSize().cy, kHeight);
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            EXPECT_EQ(s.IsMaskTransparent(x, y), IsBlackAt(x, y)) << x << "," << y;
            if (indexed) continue;
            const uint8_t* want = image.At(x, y);
            const uint8_t* got = s.GetBits() + int64_t(y) * s.GetStride() + x * 4;
            EXPECT_EQ((std::array{got[0], got[1], got[2], got[3]}),
                      (std::array<uint8_t, 4>{want[0], want[1], want[2], 0}))
                << x << "," << y;
        }
    }
}

TEST(PictureMask, EveryBitUnderItsPixel) {
    const picenc::Image image = Picture();
    picenc::Palette8 palette;
    Bytes indices;
    ASSERT_TRUE(picenc::Quantize256(image, palette, indices));
    const Bytes palettePicture = picenc::Encode256G(kWidth, kHeight, palette, indices);
    for (const Bytes& file : {palettePicture, picenc::EncodeFull(image)}) {
        MemoryImageStream stream(file);
        std::unique_ptr<CSurface> s(CImageReader().ReadTaggedImage(stream));
        ASSERT_TRUE(s);
        ExpectMaskAndPixels(*s, image, false);
    }
    MemoryImageStream raw(palettePicture);
    std::unique_ptr<CSurface> eight(CImageReader().Read256GRaw(raw));
    ASSERT_TRUE(eight);
    ExpectMaskAndPixels(*eight, image, true);
}

// The ring's initial zeros and the part an early end leaves are index 0, so
// they take palette entry 0's colour, here not black: rows with and without
// padding are decoded along different paths.
TEST(PictureMask, ZeroRingAndEarlyEndArePaletteEntryZero) {
    picenc::Palette8 palette;
    palette.Set(0, 3, 2, 1);
    palette.Set(7, 255, 255, 255);
    // Flags from the low bit: a pair of 5 from ring position 0, a literal 7; then the data ends.
    const Bytes lzss = {0b00000010, 0x00, 0x02, 0x07};
    for (const int32_t width : {4, 5}) {
        const Bytes file = picenc::Encode256GRaw(width, 3, palette, lzss);
        MemoryImageStream stream(file);
        std::unique_ptr<CSurface> s(CImageReader().ReadTaggedImage(stream));
        ASSERT_TRUE(s);
        const int32_t stride = picenc::Stride8(width);
        for (int32_t y = 0; y < 3; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t* p = s->GetBits() + int64_t(y) * s->GetStride() + x * 4;
                const bool white = y * stride + x == 5;
                EXPECT_EQ((std::array{p[0], p[1], p[2]}),
                          (white ? std::array<uint8_t, 3>{255, 255, 255} : std::array<uint8_t, 3>{1, 2, 3}))
                    << width << ": " << x << "," << y;
                EXPECT_FALSE(s->IsMaskTransparent(x, y));
            }
        }
    }
}

}  // namespace
