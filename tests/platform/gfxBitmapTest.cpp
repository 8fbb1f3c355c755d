#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/DC.h"

using namespace plat;

namespace {

uint32_t Px(const Bitmap& b, int x, int y) { return b.GetPixelValue(x, y); }

// Each pixel gets a distinct value: (y << 8 | x) + 1 in the blue and green bytes.
void Number(Bitmap& b) {
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) b.SetPixelValue(x, y, uint32_t((y << 8) | x) + 1);
}

// Pages of [p, p + bytes) that are backed by memory now.
size_t ResidentPages(const uint8_t* p, size_t bytes) {
    const auto page = size_t(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<uintptr_t>(p) / page * page;
    const size_t count = (reinterpret_cast<uintptr_t>(p) + bytes - start + page - 1) / page;
    std::vector<unsigned char> flags(count);
    if (mincore(reinterpret_cast<void*>(start), count * page, flags.data()) != 0) return SIZE_MAX;
    return size_t(std::count_if(flags.begin(), flags.end(), [](unsigned char f) { return (f & 1) != 0; }));
}

}  // namespace

TEST(GfxBitmap, CreateRefusesBadSizesAndStartsBlack) {
    Bitmap b;
    for (auto [w, h] : {std::pair{0, 4}, {4, 0}, {-1, 4}, {16385, 1}, {1, 16385}}) {
        EXPECT_FALSE(b.Create32(w, h)) << w << "x" << h;
        EXPECT_FALSE(b.IsCreated());
    }
    ASSERT_TRUE(b.Create8(5, 2, nullptr));
    EXPECT_EQ(b.Stride(), 8);  // 8-bit rows round up to 4 bytes
    ASSERT_TRUE(b.CreateMask(33, 2));
    EXPECT_EQ(b.Stride(), 8);  // mask rows padded to 32 bits
    ASSERT_TRUE(b.Create32(3, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(Px(b, x, y), 0u);
}

TEST(GfxBitmap, RasterOpsOnColourPixels) {
    struct Case {
        uint32_t rop;
        uint32_t expected;
    };
    const uint32_t dstValue = 0x00F0F00F, srcValue = 0x003C3CC3, brush = 0x00FF00FF;
    for (Case c :
         {Case{SRCCOPY, srcValue}, Case{SRCAND, dstValue & srcValue}, Case{SRCPAINT, dstValue | srcValue},
          Case{PATINVERT, dstValue ^ brush}, Case{BLACKNESS, 0}}) {
        Bitmap dst, src;
        ASSERT_TRUE(dst.Create32(2, 1));
        ASSERT_TRUE(src.Create32(2, 1));
        dst.SetPixelValue(0, 0, dstValue);
        dst.SetPixelValue(1, 0, dstValue);
        src.SetPixelValue(0, 0, srcValue);
        // brush given as COLORREF (red low): 0x00FF00FF is the same either way round.
        ASSERT_TRUE(BitBlt(dst, 0, 0, 1, 1, &src, 0, 0, c.rop, brush));
        EXPECT_EQ(Px(dst, 0, 0), c.expected) << std::hex << c.rop;
        EXPECT_EQ(Px(dst, 1, 0), dstValue) << "outside the block";
        EXPECT_EQ(dst.Bits()[3], 0) << "fourth byte stays 0";
    }
}

TEST(GfxBitmap, ClipsToBothBitmaps) {
    Bitmap src, dst;
    ASSERT_TRUE(src.Create32(4, 4));
    ASSERT_TRUE(dst.Create32(4, 4));
    Number(src);
    // Block from (-2, -1) of the source: only its part inside the source lands, shifted.
    ASSERT_TRUE(BitBlt(dst, 1, 1, 4, 4, &src, -2, -1, SRCCOPY));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const bool inside = x >= 3 && y >= 2;
            EXPECT_EQ(Px(dst, x, y), inside ? Px(src, x - 3, y - 2) : 0u) << x << "," << y;
        }
    // Wholly outside either bitmap: nothing drawn.
    Bitmap before;
    ASSERT_TRUE(before.Create32(4, 4));
    BitBlt(before, 0, 0, 4, 4, &dst, 0, 0, SRCCOPY);
    EXPECT_FALSE(BitBlt(dst, 0, 0, 4, 4, &src, 10, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(dst, -5, 0, 4, 4, &src, 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(dst, 0, 0, 4, 4, &src, 0, INT32_MIN, SRCCOPY));
    EXPECT_EQ(std::memcmp(before.Bits(), dst.Bits(), size_t(dst.Stride()) * 4), 0);
}

TEST(GfxBitmap, OverlappingCopyInsideOneBitmapActsAsWholeBlock) {
    for (auto [dx, dy] : {std::pair{1, 1}, {-1, -1}, {2, 0}, {0, -2}}) {
        Bitmap b, expected;
        ASSERT_TRUE(b.Create32(6, 6));
        ASSERT_TRUE(expected.Create32(6, 6));
        Number(b);
        Number(expected);
        // The expected result: the source block read in full before anything is written.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                if (2 + dx + x < 6) expected.SetPixelValue(2 + dx + x, 2 + dy + y, Px(b, 2 + x, 2 + y));
        BitBlt(b, 2 + dx, 2 + dy, 3, 3, &b, 2, 2, SRCCOPY);
        EXPECT_EQ(std::memcmp(b.Bits(), expected.Bits(), size_t(b.Stride()) * 6), 0) << dx << "," << dy;
        // The same through a clip region, which reads a snapshot.
        Number(b);
        ClipRegion everything(RECT{0, 0, 6, 6});
        BitBlt(b, 2 + dx, 2 + dy, 3, 3, &b, 2, 2, SRCCOPY, 0, &everything);
        EXPECT_EQ(std::memcmp(b.Bits(), expected.Bits(), size_t(b.Stride()) * 6), 0) << "clipped " << dx;
    }
}

TEST(GfxBitmap, MaskExpandsToBlackAndWhiteAndMatchesBack) {
    Bitmap mask, colour;
    ASSERT_TRUE(mask.CreateMask(10, 1));
    ASSERT_TRUE(colour.Create32(10, 1));
    mask.Row(0)[0] = 0xA0;  // pixels 0 and 2 transparent; most significant bit leftmost
    mask.Row(0)[1] = 0x40;  // pixel 9
    for (int x = 0; x < 10; ++x) colour.SetPixelValue(x, 0, 0x00123456);
    BitBlt(colour, 0, 0, 10, 1, &mask, 0, 0, SRCAND);
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(Px(colour, x, 0), (x == 0 || x == 2 || x == 9) ? 0x00123456u : 0u) << x;
    // Colour into a mask picks the nearer of black and white.
    Bitmap back;
    ASSERT_TRUE(back.CreateMask(10, 1));
    colour.SetPixelValue(1, 0, 0x00FFFFFF);
    BitBlt(back, 0, 0, 10, 1, &colour, 0, 0, SRCCOPY);
    EXPECT_EQ(back.Row(0)[0], 0x40);  // only the white pixel 1; dark 0x123456 is nearer black
    EXPECT_EQ(back.Row(0)[1], 0x00);
}

TEST(GfxBitmap, PaletteLookupInto32Bits) {
    RGBQUAD palette[256] = {};
    palette[7] = RGBQUAD{0x10, 0x20, 0x30, 0x99};
    Bitmap indexed, colour;
    ASSERT_TRUE(indexed.Create8(2, 1, palette));
    EXPECT_EQ(indexed.Palette()[7].rgbReserved, 0);
    indexed.SetPixelValue(1, 0, 7);
    ASSERT_TRUE(colour.Create32(2, 1));
    BitBlt(colour, 0, 0, 2, 1, &indexed, 0, 0, SRCCOPY);
    EXPECT_EQ(Px(colour, 0, 0), 0u);
    EXPECT_EQ(Px(colour, 1, 0), 0x00302010u);
}

TEST(GfxBitmap, ClipRegionTouchesEachPixelOnce) {
    ClipRegion region;
    region.AddRect(RECT{0, 0, 4, 4});
    region.AddRect(RECT{2, 2, 6, 6});  // overlaps the first
    Bitmap b;
    ASSERT_TRUE(b.Create32(8, 8));
    BitBlt(b, 0, 0, 8, 8, nullptr, 0, 0, PATINVERT, Rgb(0, 0, 0xFF), &region);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool in = (x < 4 && y < 4) || (x >= 2 && x < 6 && y >= 2 && y < 6);
            EXPECT_EQ(Px(b, x, y), in ? 0x000000FFu : 0u) << x << "," << y;  // blue is the low byte
        }
}

TEST(GfxBitmap, StretchReplicatesExactlyAtTwiceTheSize) {
    Bitmap src, dst;
    ASSERT_TRUE(src.Create32(3, 2));
    ASSERT_TRUE(dst.Create32(6, 4));
    Number(src);
    ASSERT_TRUE(StretchBlt(dst, 0, 0, 6, 4, src, 0, 0, 3, 2, SRCCOPY, HALFTONE));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(Px(dst, x, y), Px(src, x / 2, y / 2));
}

TEST(GfxBitmap, StretchFiltersWithinTolerance) {
    // A horizontal ramp: shrinking averages it, enlarging interpolates it; both stay
    // close to the ramp's value at the output pixel's centre.
    Bitmap ramp;
    ASSERT_TRUE(ramp.Create32(64, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 64; ++x) ramp.SetPixelValue(x, y, uint32_t(x * 4));
    for (int outWidth : {20, 37, 100, 160}) {
        Bitmap out;
        ASSERT_TRUE(out.Create32(outWidth, 3));
        ASSERT_TRUE(StretchBlt(out, 0, 0, outWidth, 3, ramp, 0, 0, 64, 4, SRCCOPY, HALFTONE));
        for (int x = 0; x < outWidth; ++x) {
            const double centre = (x + 0.5) * 64.0 / outWidth - 0.5;
            const double expect = std::clamp(centre, 0.0, 63.0) * 4;
            EXPECT_NEAR(double(Px(out, x, 1) & 0xFF), expect, 3.0) << outWidth << " at " << x;
        }
    }
    // A black and white checkerboard halved by area average is mid-grey everywhere.
    Bitmap board, half;
    ASSERT_TRUE(board.Create32(8, 8));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) board.SetPixelValue(x, y, (x + y) % 2 ? 0x00FFFFFF : 0);
    ASSERT_TRUE(half.Create32(4, 4));
    StretchBlt(half, 0, 0, 4, 4, board, 0, 0, 8, 8, SRCCOPY, HALFTONE);
    for (int x = 0; x < 4; ++x) EXPECT_NEAR(double(Px(half, x, 2) & 0xFF), 127.5, 1.0);
}

TEST(GfxBitmap, StretchMirrorsReversedRectanglesAndClampsTheSource) {
    Bitmap src, dst;
    ASSERT_TRUE(src.Create32(4, 1));
    Number(src);
    ASSERT_TRUE(dst.Create32(4, 1));
    StretchBlt(dst, 4, 0, -4, 1, src, 0, 0, 4, 1, SRCCOPY, HALFTONE);  // the same rectangle, mirrored
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Px(dst, x, 0), Px(src, 3 - x, 0));
    // A source rectangle reaching outside repeats the edge instead of reading past it;
    // a destination partly outside is cut.
    StretchBlt(dst, -1, 0, 6, 1, src, 2, 0, 6, 1, SRCCOPY, COLORONCOLOR);
    EXPECT_EQ(Px(dst, 0, 0), Px(src, 3, 0));
    EXPECT_EQ(Px(dst, 3, 0), Px(src, 3, 0));
}

TEST(GfxDC, SolidFillAndBitsToDeviceFollowTheClip) {
    Bitmap b;
    ASSERT_TRUE(b.Create32(4, 4));
    DC dc(&b);
    ClipRegion clip(RECT{1, 1, 3, 3});
    dc.SelectClipRegion(&clip);
    dc.FillSolidRect(RECT{0, 0, 4, 4}, Rgb(1, 2, 3));
    EXPECT_EQ(Px(b, 0, 0), 0u);
    EXPECT_EQ(Px(b, 1, 1), 0x00010203u);
    dc.SelectClipRegion(nullptr);
    const uint8_t bgrx[8] = {9, 8, 7, 0, 6, 5, 4, 0};
    ASSERT_TRUE(dc.SetDIBitsToDevice(3, 3, 2, 1, bgrx, 8));
    EXPECT_EQ(Px(b, 3, 3), 0x00070809u);
}

TEST(GfxBitmap, MaskOpsMatchPixelByPixelAtEveryAlignment) {
    auto bitAt = [](int x, int y, int seed) { return ((x * 7 + y * 3 + seed) % 5) < 2 ? 1u : 0u; };
    for (uint32_t rop : {SRCCOPY, SRCAND, SRCPAINT})
        for (auto [sx, dx, w] : {std::tuple{3, 3, 34}, {8, 8, 16}, {3, 5, 30}, {0, 7, 1}, {9, 9, 3}}) {
            Bitmap src, dst;
            ASSERT_TRUE(src.CreateMask(48, 2));
            ASSERT_TRUE(dst.CreateMask(48, 2));
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 48; ++x) {
                    src.SetPixelValue(x, y, bitAt(x, y, 1));
                    dst.SetPixelValue(x, y, bitAt(x, y, 3));
                }
            BitBlt(dst, dx, 0, w, 2, &src, sx, 0, rop);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 48; ++x) {
                    const uint32_t d = bitAt(x, y, 3);
                    uint32_t expected = d;
                    if (x >= dx && x < dx + w) {
                        const uint32_t s = bitAt(x - dx + sx, y, 1);
                        expected = rop == SRCCOPY ? s : rop == SRCAND ? (d & s) : (d | s);
                    }
                    ASSERT_EQ(dst.GetPixelValue(x, y), expected)
                        << std::hex << rop << " " << sx << "->" << dx << " at " << x << "," << y;
                }
        }
}

TEST(GfxBitmap, ALargePictureTakesMemoryOnlyWhereDrawnAndMovesWithItsPixels) {
    Bitmap b;
    ASSERT_TRUE(b.Create32(640, 480));
    const size_t bytes = size_t(b.Stride()) * 480;
    // Zero without being written: nothing of it is resident yet, and a pixel drawn
    // takes its own page only.
    EXPECT_EQ(ResidentPages(b.Bits(), bytes), 0u);
    b.SetPixelValue(5, 200, 0x00123456);
    const size_t touched = ResidentPages(b.Bits(), bytes);
    EXPECT_GE(touched, 1u);
    EXPECT_LE(touched, 2u);
    for (int y : {0, 239, 479})
        for (int x : {0, 320, 639}) EXPECT_EQ(Px(b, x, y), 0u);

    Bitmap moved(std::move(b));
    EXPECT_FALSE(b.IsCreated());
    EXPECT_EQ(b.Bits(), nullptr);
    EXPECT_EQ(Px(moved, 5, 200), 0x00123456u);
    // A small bitmap moved over a large one, and back: each keeps its own pixels.
    Bitmap small;
    ASSERT_TRUE(small.Create32(3, 2));
    small.SetPixelValue(2, 1, 0x00ABCDEF);
    std::swap(small, moved);
    EXPECT_EQ(Px(moved, 2, 1), 0x00ABCDEFu);
    EXPECT_EQ(Px(small, 5, 200), 0x00123456u);
    // Made again over its old pixels, a bitmap starts black.
    ASSERT_TRUE(small.Create32(640, 480));
    EXPECT_EQ(Px(small, 5, 200), 0u);
    ASSERT_TRUE(moved.CreateMask(640, 480));
    EXPECT_EQ(moved.GetPixelValue(2, 1), 0u);
}
