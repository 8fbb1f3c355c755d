// The row loops of BitBlt against a plain pixel-by-pixel transfer written here: every
// pair of formats and operation, widths 1..33 and offsets that start and end blocks
// inside mask bytes, byte for byte over the whole destination.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "platform/gfx/Bitmap.h"

using namespace plat;

namespace {

constexpr int kW = 48, kH = 3;

// A fixed scramble of (x, y, seed): a pattern without runs, not a random source.
uint32_t Scramble(int x, int y, int seed) {
    uint32_t v = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(seed) * 83492791u;
    v ^= v >> 13;
    v *= 0x5bd1e995u;
    return v ^ (v >> 15);
}

void MakePalette(RGBQUAD* palette) {
    for (int i = 0; i < 256; ++i) palette[i] = RGBQUAD{uint8_t(i * 37), uint8_t(i * 91), uint8_t(i * 53), 0};
    palette[3] = RGBQUAD{255, 255, 255, 0};
}

bool Make(Bitmap& b, PixelFormat format, int seed) {
    RGBQUAD palette[256];
    MakePalette(palette);
    const bool made = format == PixelFormat::Mono1      ? b.CreateMask(kW, kH)
                      : format == PixelFormat::Indexed8 ? b.Create8(kW, kH, palette)
                                                        : b.Create32(kW, kH);
    if (!made) return false;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint32_t v = Scramble(x, y, seed);
            // Colours include pure black and white, so conversions into masks meet both.
            const uint32_t colour = (v & 7) == 0 ? 0u : (v & 7) == 1 ? 0xFFFFFFu : (v >> 8);
            b.SetPixelValue(x, y, format == PixelFormat::Bgrx32 ? colour : v >> 4);
        }
    return true;
}

uint32_t Convert(const Bitmap& src, const Bitmap& dst, uint32_t v) {
    if (src.Format() == dst.Format()) return v;
    if (src.Format() == PixelFormat::Bgrx32)
        return dst.ColorToPixel(Rgb(uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)));
    const RGBQUAD& q = src.Palette()[v];
    return dst.ColorToPixel(Rgb(q.rgbRed, q.rgbGreen, q.rgbBlue));
}

// The transfer one pixel at a time, reading the whole source block before writing.
void ReferenceBlit(Bitmap& dst, int dx, int dy, int w, int h, const Bitmap* src, int sx, int sy, uint32_t rop,
                   COLORREF brush) {
    const uint32_t valueMask = dst.Format() == PixelFormat::Bgrx32     ? 0xFFFFFFu
                               : dst.Format() == PixelFormat::Indexed8 ? 0xFFu
                                                                       : 1u;
    std::vector<uint32_t> from(size_t(w * h), 0);
    if (src)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                from[size_t(y * w + x)] = Convert(*src, dst, src->GetPixelValue(sx + x, sy + y));
    const uint32_t pattern = dst.ColorToPixel(brush);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t d = dst.GetPixelValue(dx + x, dy + y), s = from[size_t(y * w + x)];
            const uint32_t v = rop == SRCCOPY     ? s
                               : rop == SRCAND    ? d & s
                               : rop == SRCPAINT  ? (d | s) & valueMask
                               : rop == PATINVERT ? (d ^ pattern) & valueMask
                                                  : 0u;
            dst.SetPixelValue(dx + x, dy + y, v);
        }
}

struct Pair {
    PixelFormat dst;
    std::optional<PixelFormat> src;  // none: the operations without a source
    bool sameBitmap = false;         // the source is the destination itself
};

}  // namespace

TEST(GfxBlitRows, EveryFormatPairMatchesPixelByPixelAtEveryWidthAndOffset) {
    using F = PixelFormat;
    const std::vector<Pair> pairs = {
        {F::Mono1, F::Mono1},       {F::Bgrx32, F::Mono1},        {F::Indexed8, F::Mono1},
        {F::Mono1, F::Bgrx32},      {F::Mono1, F::Indexed8},      {F::Indexed8, F::Bgrx32},
        {F::Bgrx32, F::Indexed8},   {F::Bgrx32, F::Bgrx32},       {F::Indexed8, F::Indexed8},
        {F::Mono1, F::Mono1, true}, {F::Bgrx32, F::Bgrx32, true}, {F::Indexed8, F::Indexed8, true},
        {F::Mono1, std::nullopt},   {F::Bgrx32, std::nullopt},    {F::Indexed8, std::nullopt},
    };
    const int dstOffsets[] = {0, 1, 3, 7, 8, 9};
    const int srcOffsets[] = {0, 1, 5, 7, 8, 9};
    for (const Pair& pair : pairs) {
        const std::vector<uint32_t> rops = pair.src ? std::vector<uint32_t>{SRCCOPY, SRCAND, SRCPAINT}
                                                    : std::vector<uint32_t>{PATINVERT, BLACKNESS};
        const std::vector<COLORREF> brushes =
            pair.src ? std::vector<COLORREF>{0} : std::vector<COLORREF>{0, 0xFFFFFF, 0x808080, 0x3366CC};
        for (uint32_t rop : rops)
            for (COLORREF brush : brushes)
                for (int w = 1; w <= 33; ++w)
                    for (int dx : dstOffsets)
                        for (int sx : srcOffsets) {
                            if (!pair.src && sx != 0) continue;
                            Bitmap dst, expected, src;
                            ASSERT_TRUE(Make(dst, pair.dst, 1));
                            ASSERT_TRUE(Make(expected, pair.dst, 1));
                            const Bitmap* from = nullptr;
                            const Bitmap* expectedFrom = nullptr;
                            if (pair.sameBitmap) {
                                from = &dst;
                                expectedFrom = &expected;
                            } else if (pair.src) {
                                ASSERT_TRUE(Make(src, *pair.src, 2));
                                from = expectedFrom = &src;
                            }
                            // Rows 0..1 of the source onto rows 1..2: overlapping copies run upwards.
                            ASSERT_TRUE(BitBlt(dst, dx, 1, w, 2, from, sx, 0, rop, brush));
                            ReferenceBlit(expected, dx, 1, w, 2, expectedFrom, sx, 0, rop, brush);
                            ASSERT_EQ(std::memcmp(dst.Bits(), expected.Bits(), size_t(dst.Stride()) * kH), 0)
                                << "formats " << int(pair.dst) << " <- " << (pair.src ? int(*pair.src) : 0)
                                << (pair.sameBitmap ? " same bitmap" : "") << ", rop " << std::hex << rop
                                << " brush " << brush << std::dec << ", width " << w << ", " << sx << " -> "
                                << dx;
                        }
    }
}

TEST(GfxBlitRows, MaskedPaintLeavesWhatAndThenOrLeaves) {
    // The fused masked copy against the two transfers it replaces, at every width
    // and at offsets inside mask bytes, including blocks clipped at either edge.
    const int dstOffsets[] = {-5, 0, 1, 7, 9, 40};
    const int srcOffsets[] = {0, 1, 7, 8, 9};
    for (int w = 1; w <= 33; ++w)
        for (int dx : dstOffsets)
            for (int sx : srcOffsets) {
                Bitmap dst, expected, colour, mask;
                ASSERT_TRUE(Make(dst, PixelFormat::Bgrx32, 1));
                ASSERT_TRUE(Make(expected, PixelFormat::Bgrx32, 1));
                ASSERT_TRUE(Make(colour, PixelFormat::Bgrx32, 2));
                ASSERT_TRUE(Make(mask, PixelFormat::Mono1, 3));
                const bool drew = MaskedPaint(dst, dx, 1, w, 2, colour, mask, sx, 0);
                const bool cleared = BitBlt(expected, dx, 1, w, 2, &mask, sx, 0, SRCAND);
                BitBlt(expected, dx, 1, w, 2, &colour, sx, 0, SRCPAINT);
                EXPECT_EQ(drew, cleared);
                ASSERT_EQ(std::memcmp(dst.Bits(), expected.Bits(), size_t(dst.Stride()) * kH), 0)
                    << "width " << w << ", " << sx << " -> " << dx;
            }
}

TEST(GfxBlitRows, MaskedPaintWithTheDestinationMaskLeavesWhatThreeTransfersLeave) {
    // A masked copy that also ANDs the mask into the destination's mask, against the
    // three transfers: rows with long opaque and transparent runs as pictures have
    // them, wider than a few mask words, at offsets inside mask bytes and across
    // both edges. A destination mask of another size takes the separate transfer.
    constexpr int kWide = 160, kRows = 4;
    auto make = [](Bitmap& colour, Bitmap& mask, int seed) {
        ASSERT_TRUE(colour.Create32(kWide, kRows));
        ASSERT_TRUE(mask.CreateMask(kWide, kRows));
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kWide; ++x) {
                colour.SetPixelValue(x, y, Scramble(x, y, seed) >> 8);
                // Runs of 24 opaque, 24 transparent, then noise, shifted per row.
                const int phase = (x + 5 * y) % 72;
                mask.SetPixelValue(x, y, phase < 24 ? 0u : phase < 48 ? 1u : Scramble(x, y, seed + 1) & 1);
            }
    };
    Bitmap colour, mask, sceneColour, sceneMask;
    make(colour, mask, 4);
    make(sceneColour, sceneMask, 9);
    Bitmap smallMask;
    ASSERT_TRUE(smallMask.CreateMask(kWide / 2, kRows));
    for (int w : {1, 7, 8, 9, 31, 64, 65, 100, 150, 160})
        for (int dx : {-13, -1, 0, 3, 8, 61})
            for (int sx : {0, 1, 5, 8, 13})
                for (bool small : {false, true}) {
                    Bitmap dst, dstMask, expected, expectedMask;
                    ASSERT_TRUE(dst.Create32(kWide, kRows) && expected.Create32(kWide, kRows));
                    ASSERT_TRUE(dstMask.CreateMask(small ? kWide / 2 : kWide, kRows));
                    ASSERT_TRUE(expectedMask.CreateMask(small ? kWide / 2 : kWide, kRows));
                    BitBlt(dst, 0, 0, kWide, kRows, &sceneColour, 0, 0, SRCCOPY);
                    BitBlt(expected, 0, 0, kWide, kRows, &sceneColour, 0, 0, SRCCOPY);
                    BitBlt(dstMask, 0, 0, kWide, kRows, &sceneMask, 0, 0, SRCCOPY);
                    BitBlt(expectedMask, 0, 0, kWide, kRows, &sceneMask, 0, 0, SRCCOPY);
                    MaskedPaint(dst, dx, 1, w, 3, colour, mask, sx, 0, nullptr, &dstMask);
                    BitBlt(expected, dx, 1, w, 3, &mask, sx, 0, SRCAND);
                    BitBlt(expected, dx, 1, w, 3, &colour, sx, 0, SRCPAINT);
                    BitBlt(expectedMask, dx, 1, w, 3, &mask, sx, 0, SRCAND);
                    ASSERT_EQ(std::memcmp(dst.Bits(), expected.Bits(), size_t(dst.Stride()) * kRows), 0)
                        << "width " << w << ", " << sx << " -> " << dx;
                    ASSERT_EQ(
                        std::memcmp(dstMask.Bits(), expectedMask.Bits(), size_t(dstMask.Stride()) * kRows), 0)
                        << "mask, width " << w << ", " << sx << " -> " << dx << (small ? ", small mask" : "");
                }
}
