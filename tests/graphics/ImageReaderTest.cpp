// Picture decoding, with fixtures made by the picture encoders.
#include <gtest/gtest.h>

#include <memory>

#include "graphics/GfxPackFile.h"
#include "graphics/ImageReader.h"
#include "graphics/Surface.h"
#include "support/ScratchDir.h"
#include "tools/picenc/PicEnc.h"

using picenc::Bytes;

namespace {

struct Rgb {
    uint8_t b, g, r;
    bool operator==(const Rgb&) const = default;
};

Rgb PixelAt(const CSurface& s, int32_t x, int32_t y) {
    const uint8_t* p = s.GetBits() + int64_t(y) * s.GetStride() + x * 4;
    return Rgb{p[0], p[1], p[2]};
}

uint8_t FourthByte(const CSurface& s, int32_t x, int32_t y) {
    return s.GetBits()[int64_t(y) * s.GetStride() + x * 4 + 3];
}

std::unique_ptr<CSurface> Tagged(const Bytes& bytes) {
    MemoryImageStream stream(bytes);
    return std::unique_ptr<CSurface>(CImageReader().ReadTaggedImage(stream));
}

std::unique_ptr<CSurface> Untagged(const Bytes& bytes) {
    MemoryImageStream stream(bytes);
    return std::unique_ptr<CSurface>(CImageReader().ReadRle32(stream));
}

Bytes Units(std::initializer_list<Rgb> units) {
    Bytes out;
    for (const Rgb& u : units) out.insert(out.end(), {u.b, u.g, u.r});
    return out;
}

constexpr Rgb kA{10, 20, 30}, kB{40, 50, 60}, kC{70, 80, 90}, kD{1, 2, 3}, kBlack{0, 0, 0};

// ---- "FULL" ---------------------------------------------------------------

TEST(FullPicture, EveryCodeWithOverlappingCopies) {
    // Width 4: twelve bytes a row, so units and pixels coincide.
    picenc::FullCodeWriter w;
    const Bytes lit = Units({kA, kB, kC});
    w.Literals(lit.data(), 3);  // u0..2 = A B C
    w.CopyNear(4, 2);           // u3..6 = B C B C (the source overlaps the output)
    w.OneNear(5);               // u7 = u2 = C
    w.OneFar(7);                // u8 = u1 = B
    w.CopyFar(2, 9);            // u9, u10 = A B
    w.Repeat(1);                // u11 = B
    auto s = Tagged(picenc::WrapFull(4, 3, w.out));
    ASSERT_TRUE(s);
    const Rgb expected[12] = {kA, kB, kC, kB, kC, kB, kC, kC, kB, kA, kB, kB};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(PixelAt(*s, i % 4, i / 4), expected[i]) << i;
    EXPECT_EQ(FourthByte(*s, 1, 1), 0);
    EXPECT_FALSE(s->IsMaskTransparent(0, 0));
}

TEST(FullPicture, BrokenStreamsStayInsideTheirPicture) {
    struct Case {
        const char* what;
        Bytes codes;
        Rgb first, last;
    };
    picenc::FullCodeWriter beforeStart;
    beforeStart.CopyFar(2, 500);  // reaches before the first pixel: black
    beforeStart.Literals(Units({kA}).data(), 1);
    picenc::FullCodeWriter overlong;
    overlong.Literals(Units({kD}).data(), 1);
    overlong.Repeat(255);  // far more than the picture holds: cut at its end
    overlong.Repeat(255);
    picenc::FullCodeWriter truncated;
    truncated.Literals(Units({kB, kC}).data(), 2);
    truncated.out.push_back(2);  // a far copy without its operands ends the picture
    const Case cases[] = {
        {"reference before the first pixel", beforeStart.out, kBlack, kBlack},
        {"overlong run", overlong.out, kD, kD},
        {"stream ends early", truncated.out, kB, kBlack},
    };
    // Width 4: no row padding, so pixel i is unit i.
    for (const Case& c : cases) {
        auto s = Tagged(picenc::WrapFull(4, 2, c.codes));
        ASSERT_TRUE(s) << c.what;
        EXPECT_EQ(PixelAt(*s, 0, 0), c.first) << c.what;
        EXPECT_EQ(PixelAt(*s, 1, 1), c.last) << c.what;
    }
    auto s = Tagged(picenc::WrapFull(4, 2, beforeStart.out));
    EXPECT_EQ(PixelAt(*s, 2, 0), kA);
    EXPECT_TRUE(s->IsMaskTransparent(0, 0));  // black pixels are transparent
    EXPECT_FALSE(s->IsMaskTransparent(2, 0));
}

TEST(FullPicture, WidthOneCarriesRowPaddingInTheUnitStream) {
    // Stride 4: the second unit begins with the first row's padding byte.
    picenc::FullCodeWriter w;
    const uint8_t bytes[12] = {1, 2, 3, 99, 5, 6, 7, 99, 9, 10, 11, 99};
    w.Literals(bytes, 4);
    auto s = Tagged(picenc::WrapFull(1, 3, w.out));
    ASSERT_TRUE(s);
    EXPECT_EQ(PixelAt(*s, 0, 0), (Rgb{1, 2, 3}));
    EXPECT_EQ(PixelAt(*s, 0, 1), (Rgb{5, 6, 7}));
    EXPECT_EQ(PixelAt(*s, 0, 2), (Rgb{9, 10, 11}));

    picenc::Image image(1, 5);
    for (int y = 0; y < 5; ++y) image.Set(0, y, uint8_t(y * 40), 7, uint8_t(200 - y));
    auto round = Tagged(picenc::EncodeFull(image));
    ASSERT_TRUE(round);
    for (int y = 0; y < 5; ++y) EXPECT_EQ(PixelAt(*round, 0, y), (Rgb{uint8_t(y * 40), 7, uint8_t(200 - y)}));
}

TEST(FullPicture, EncoderRoundTripUsesBackReferences) {
    picenc::Image image(97, 41);  // odd width: units straddle the row ends
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            image.Set(x, y, uint8_t((x / 8) * 30), uint8_t(y % 3 * 60), uint8_t((x + y) % 5 == 0 ? 255 : 0));
        }
    }
    const Bytes encoded = picenc::EncodeFull(image);
    EXPECT_LT(encoded.size(), image.bgra.size() / 4);
    auto s = Tagged(encoded);
    ASSERT_TRUE(s);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = image.At(x, y);
            ASSERT_EQ(PixelAt(*s, x, y), (Rgb{p[0], p[1], p[2]})) << x << "," << y;
        }
    }
}

// ---- "256G" ---------------------------------------------------------------

TEST(Palette256G, BottomUpHeaderAndBlackEntriesAnywhere) {
    picenc::Palette8 palette;
    palette.Set(0, 255, 0, 0);  // index 0 is not black here: opaque
    palette.Set(7, 255, 255, 255);
    // entries 5 and 200 stay black: transparent wherever they are
    const int32_t w = 5, h = 3, stride = picenc::Stride8(w);
    Bytes indices(size_t(stride * h), 0);
    const uint8_t rows[3][5] = {{0, 5, 7, 200, 0}, {7, 7, 7, 7, 7}, {200, 0, 5, 7, 0}};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) indices[size_t(y * stride + x)] = rows[y][x];
    }
    const Bytes file = picenc::Encode256G(w, h, palette, indices, /*negativeHeight=*/true);
    auto s = Tagged(file);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->GetSize().cy, 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t i = rows[y][x];
            const bool black = i == 5 || i == 200;
            EXPECT_EQ(s->IsMaskTransparent(x, y), black) << x << "," << y;
            const Rgb want = i == 0 ? Rgb{0, 0, 255} : i == 7 ? Rgb{255, 255, 255} : kBlack;
            EXPECT_EQ(PixelAt(*s, x, y), want);
        }
    }
    MemoryImageStream raw(file);
    std::unique_ptr<CSurface> eight(CImageReader().Read256GRaw(raw));
    ASSERT_TRUE(eight);
    EXPECT_EQ(eight->GetBitsPerPixel(), 8);
    EXPECT_EQ(eight->GetBits()[2 * eight->GetStride() + 3], 7);
}

TEST(Palette256G, LzssPairsReadTheZeroRingAndOverlongPairsAreCut) {
    picenc::Palette8 palette;
    palette.Set(7, 1, 2, 3);
    // Flags from the low bit: pair, literal, pair.
    const Bytes lzss = {0b00000010, 0x00, 0x02,  // 5 bytes from ring position 0: still zero
                        0x07,                    // literal, written at ring position 4083
                        0xF3,       0xFF};       // 18 bytes from 4083: repeats the literal, cut at 8
    auto s = Tagged(picenc::Encode256GRaw(4, 2, palette, lzss));
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->IsMaskTransparent(3, 0));
    EXPECT_EQ(PixelAt(*s, 0, 1), kBlack);
    for (int x = 1; x < 4; ++x) EXPECT_EQ(PixelAt(*s, x, 1), (Rgb{3, 2, 1}));
}

TEST(Palette256G, CompressorRoundTripWithBackReferences) {
    // Leading zeros match the ring's initial contents; the stripes repeat.
    const int32_t w = 203, h = 37, stride = picenc::Stride8(w);
    Bytes indices(size_t(stride * h), 0);
    for (int y = 4; y < h; ++y) {
        for (int x = 0; x < w; ++x) indices[size_t(y * stride + x)] = uint8_t((x / 7 + y / 3) % 11);
    }
    const Bytes lzss = picenc::LzssCompress(indices.data(), indices.size());
    EXPECT_LT(lzss.size(), indices.size() / 5);
    Bytes out(indices.size(), 0xEE);
    const Bytes file = picenc::Encode256GRaw(w, h, picenc::Palette8{}, lzss);
    EXPECT_EQ(imagefmt::LzssDecode(file.data() + 1072, file.size() - 1072, out.data(), out.size()),
              out.size());
    EXPECT_EQ(out, indices);
}

TEST(TaggedPicture, RefusedSizes) {
    const Bytes lzss = {0xFF, 1, 2, 3, 4, 5, 6, 7, 8};
    for (auto [w, h] : {std::pair{0, 4}, {4, 0}, {16385, 1}, {1, -16385}, {-3, 2}}) {
        EXPECT_FALSE(Tagged(picenc::Encode256GRaw(w, h, picenc::Palette8{}, lzss))) << w << "x" << h;
    }
    EXPECT_FALSE(Tagged(picenc::WrapFull(0, 5, {5, 1, 2, 3})));
    // A short entry cannot fill a huge picture: refused before allocating it.
    EXPECT_FALSE(Tagged(picenc::WrapFull(16000, 16000, {0, 255})));
    EXPECT_FALSE(Tagged(picenc::Encode256GRaw(16000, 16000, picenc::Palette8{}, lzss)));
}

// ---- untagged 32-bit --------------------------------------------------------

struct Px {
    uint8_t b, g, r, a;
};

Bytes Pixels(std::initializer_list<Px> px) {
    Bytes out;
    for (const Px& p : px) out.insert(out.end(), {p.b, p.g, p.r, p.a});
    return out;
}

TEST(UntaggedPicture, EveryShortCode) {
    const Px A{10, 20, 30, 255}, B{40, 50, 60, 255}, C{70, 80, 90, 255}, D{1, 2, 3, 255};
    picenc::Rle32CodeWriter w;
    w.Literals(Pixels({A, B, C, D}).data(), 4);  // p0..3
    w.Above();                                   // p4 = p0 = A
    w.AboveRight();                              // p5 = p2 = C
    w.AboveLeft();                               // p6 = p1 = B
    w.Previous();                                // p7 = B
    w.Repeat8(2);                                // p8, p9 = B B
    w.One8(7);                                   // p10 = p3 = D
    w.One16(10);                                 // p11 = p1 = B
    w.Copy(3, 4);                                // p12..15 = p9.. overlapping: B D B B
    auto s = Untagged(picenc::WrapRle32(4, 4, 0, w.out, {}));
    ASSERT_TRUE(s);
    const Px expected[16] = {A, B, C, D, A, C, B, B, B, B, D, B, B, D, B, B};
    for (int i = 0; i < 16; ++i) {
        const Px& e = expected[i];
        EXPECT_EQ(PixelAt(*s, i % 4, i / 4), (Rgb{e.b, e.g, e.r})) << i;
    }
}

TEST(UntaggedPicture, LongCodesAndOverlap) {
    const Px A{9, 9, 9, 0}, B{0, 0, 200, 0}, C{0, 150, 0, 0};
    picenc::Rle32CodeWriter w;
    w.Literals(Pixels({A}).data(), 1);
    w.Repeat16(299);  // p1..299 = A (code 1)
    w.Literals(Pixels({B}).data(), 1);
    w.Copy(1, 299);  // p301..599 = B (code 5)
    w.Literals(Pixels({C}).data(), 1);
    w.Copy(600, 200);  // p601..800 = A (code 6)
    w.Copy(300, 399);  // p801..1199 = p501.. overlapping (code 7)
    auto s = Untagged(picenc::WrapRle32(300, 4, 0, w.out, {}));
    ASSERT_TRUE(s);
    auto at = [&](int p) { return PixelAt(*s, p % 300, p / 300); };
    const Rgb a{9, 9, 9}, b{0, 0, 200}, c{0, 150, 0};
    EXPECT_EQ(at(299), a);
    EXPECT_EQ(at(300), b);
    EXPECT_EQ(at(599), b);
    EXPECT_EQ(at(600), c);
    EXPECT_EQ(at(800), a);
    EXPECT_EQ(at(801), b);
    EXPECT_EQ(at(900), c);
    EXPECT_EQ(at(901), a);
    EXPECT_EQ(at(1101), b);
    EXPECT_EQ(at(1199), b);
}

TEST(UntaggedPicture, AlphaFlagChoosesMasklessWithAlphaPlane) {
    picenc::Image image(3, 2);
    image.Set(0, 0, 0, 0, 0, 0);  // black, alpha 0
    image.Set(1, 0, 5, 6, 7, 128);
    image.Set(2, 1, 0, 0, 0, 255);
    {
        auto s = Untagged(picenc::EncodeRle32(image, {}));
        ASSERT_TRUE(s);
        EXPECT_FALSE(s->IsMaskless());
        EXPECT_FALSE(s->IsMaskTransparent(0, 0));  // black stays opaque in this format
        EXPECT_FALSE(s->IsMaskTransparent(2, 1));
        EXPECT_EQ(s->GetAlpha(), nullptr);
        EXPECT_EQ(FourthByte(*s, 1, 0), 0);
    }
    picenc::Rle32Options alpha;
    alpha.alpha = true;
    auto s = Untagged(picenc::EncodeRle32(image, alpha));
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->IsMaskless());
    ASSERT_NE(s->GetAlpha(), nullptr);
    EXPECT_EQ(s->GetAlpha()[0], 0);
    EXPECT_EQ(s->GetAlpha()[1], 128);
    EXPECT_EQ(s->GetAlpha()[5], 255);
    EXPECT_EQ(PixelAt(*s, 1, 0), (Rgb{5, 6, 7}));
    EXPECT_EQ(FourthByte(*s, 1, 0), 0);
}

TEST(UntaggedPicture, CellsKeepTheFirst512) {
    picenc::Image image(2, 2);
    picenc::Rle32Options options;
    for (int i = 0; i < 600; ++i) options.cells.push_back({int16_t(i), -1, 2, 3, int16_t(i % 50), 5});
    auto s = Untagged(picenc::EncodeRle32(image, options));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->lastCellIndex, 511u);
    EXPECT_EQ(s->cells[511].dx, 511);
    EXPECT_EQ(s->cells[511].dy, -1);
    EXPECT_EQ(s->cells[511].width, 511 % 50);

    // The cells flag with no cells leaves an empty table.
    auto none = Untagged(picenc::WrapRle32(2, 2, 0x20, picenc::EncodeRle32Pixels(image), {}));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->lastCellIndex, 0u);
    EXPECT_EQ(none->cells[0].width, 0);
}

TEST(UntaggedPicture, HeadersThatReachOutsideTheEntryAreRefused) {
    picenc::Image image(4, 4);
    const Bytes good = picenc::EncodeRle32(image, {});
    ASSERT_TRUE(Untagged(good));
    auto patched = [&](size_t at, uint32_t v) {
        Bytes b = good;
        for (int k = 0; k < 4; ++k) b[at + size_t(k)] = uint8_t(v >> (8 * k));
        return b;
    };
    EXPECT_FALSE(Untagged(patched(20, uint32_t(good.size()))));  // data size beyond the entry
    EXPECT_FALSE(Untagged(patched(20, 0xFFFFFFF0u)));            // sums that would wrap in 32 bits
    EXPECT_FALSE(Untagged(patched(16, 0xFFFFFFF0u)));            // data offset outside the block
    Bytes zeroWidth = good;
    zeroWidth[8] = zeroWidth[9] = 0;
    EXPECT_FALSE(Untagged(zeroWidth));
    EXPECT_FALSE(Untagged(Bytes(good.begin(), good.begin() + 40)));  // short header
}

// ---- ".GAD" -----------------------------------------------------------------

TEST(GadFile, DefinitionsAndFrameSheet) {
    picenc::Image sheet(8, 4);
    sheet.Set(3, 2, 1, 2, 3);
    std::vector<picenc::GadDefinition> defs(17);
    for (int i = 0; i < 17; ++i) {
        defs[size_t(i)] = {uint8_t(i), i % 2 == 1, uint16_t(i), 2, 8, 4, {}};
        const int frames = i == 1 ? 33 : 2;
        for (int f = 0; f < frames; ++f) defs[size_t(i)].frames.push_back({uint16_t(f), 0, 50, f == 1});
    }
    const Bytes file = picenc::EncodeGad(defs, picenc::EncodeFull(sheet));
    CAnimSlot table[kAnimTableSize + 1];
    MemoryImageStream stream(file);
    std::unique_ptr<CSurface> s(CImageReader().ReadGad(stream, table, 9));
    ASSERT_TRUE(s);
    EXPECT_EQ(PixelAt(*s, 3, 2), (Rgb{1, 2, 3}));
    EXPECT_EQ(table[1].defined, 1);
    EXPECT_EQ(table[1].capture, 1);
    EXPECT_EQ(table[1].frameCount, 32);  // 33 frames: the table holds 32
    EXPECT_EQ(table[1].frames[31].sx, 31);
    EXPECT_EQ(table[1].frames[1].random, 1);
    EXPECT_EQ(table[15].fileByte, 15);
    EXPECT_EQ(table[15].sourceSlot, 9);
    EXPECT_EQ(table[16].defined, 0);  // the 17th definition is not stored

    Bytes notGad = file;
    notGad[3] = 'X';
    MemoryImageStream bad(notGad);
    EXPECT_EQ(CImageReader().ReadGad(bad, table, 9), nullptr);
}

// ---- the graphics pack --------------------------------------------------------

TEST(GfxPack, ContentNotNameChoosesTheFormat) {
    ScratchDir dir;
    dir.MakeFolder("GGD");
    picenc::Image image(3, 3);
    image.Set(1, 1, 9, 8, 7);
    // An untagged picture whose first bytes read "HIGH" when complemented: the
    // tagged reader refuses it and the untagged reader takes it.
    Bytes high = picenc::EncodeRle32(image, {});
    const Bytes tag = picenc::Tag("HIGH");
    std::copy(tag.begin(), tag.end(), high.begin());
    dir.Write("GGD/HIGHPIC.GG1", high);
    dir.Write("GGD/LOOKS.GGD", picenc::EncodeFull(image));  // a mask's name, a "FULL" picture
    CGfxPackFile pack(dir.Path() + "/", "GGD");
    ASSERT_TRUE(pack.IsFolder());

    std::unique_ptr<CSurface> fallback(pack.LoadImage("HIGHPIC", 1));
    ASSERT_TRUE(fallback);
    EXPECT_EQ(PixelAt(*fallback, 1, 1), (Rgb{9, 8, 7}));
    std::unique_ptr<CSurface> full(pack.LoadImage("LOOKS", 1));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->GetBitsPerPixel(), 32);
    EXPECT_TRUE(full->IsMaskTransparent(0, 0));
    EXPECT_EQ(pack.LoadImage("NOTHERE", 1), nullptr);
    EXPECT_EQ(pack.LoadRawImage("LOOKS"), nullptr);  // raw pictures are "256G" only
}

TEST(RuleMask, BmpRowsBottomFirst) {
    Bytes grey(8 * 2);
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = uint8_t(i * 10);
    const Bytes bmp = picenc::EncodeRuleBmp(8, 2, grey);
    ASSERT_EQ(bmp.size(), 14u + 40 + 1024 + 16);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[14 + 4], 8);  // width
    EXPECT_EQ(bmp[1078], 80);   // first stored row is the bottom one
    EXPECT_EQ(bmp[1078 + 8], 0);
}

}  // namespace
