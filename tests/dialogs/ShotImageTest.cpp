// Screenshot pictures: 24-bit BMP files read back by a reader of the test's own,
// the overlay's corners and the blend of an overlay through its mask.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "dialogs/ShotImage.h"
#include "graphics/Surface.h"
#include "support/ScratchDir.h"

using namespace shot_image;

namespace {

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

std::unique_ptr<CSurface> Picture(int w, int h) {
    auto s = std::make_unique<CSurface>();
    EXPECT_TRUE(s->Create32(w, h, false));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = s->GetBits() + y * s->GetStride() + x * 4;
            p[0] = uint8_t(x * 7 + y), p[1] = uint8_t(y * 3), p[2] = uint8_t(x ^ y), p[3] = 0;
        }
    return s;
}

std::unique_ptr<CSurface> Solid(int w, int h, uint8_t b, uint8_t g, uint8_t r, uint8_t x = 0) {
    auto s = std::make_unique<CSurface>();
    EXPECT_TRUE(s->Create32(w, h, false));
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < w; ++i) {
            uint8_t* p = s->GetBits() + y * s->GetStride() + i * 4;
            p[0] = b, p[1] = g, p[2] = r, p[3] = x;
        }
    return s;
}

const uint8_t* At(const CSurface& s, int x, int y) { return s.GetBits() + y * s.GetStride() + x * 4; }

// An independent reading of a 24-bit bottom-up BMP: checks the headers and answers
// the pixel (x, y) counted from the top as blue, green, red.
struct BmpReader {
    std::vector<uint8_t> bytes;
    int32_t width = 0, height = 0;
    uint32_t rowBytes = 0;
    explicit BmpReader(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    void CheckHeaders() {
        ASSERT_GE(bytes.size(), 54u);
        EXPECT_EQ(bytes[0], 'B');
        EXPECT_EQ(bytes[1], 'M');
        EXPECT_EQ(U32(bytes, 2), bytes.size());
        EXPECT_EQ(U32(bytes, 6), 0u);
        EXPECT_EQ(U32(bytes, 10), 54u);
        EXPECT_EQ(U32(bytes, 14), 40u);
        width = int32_t(U32(bytes, 18));
        height = int32_t(U32(bytes, 22));
        EXPECT_EQ(U16(bytes, 26), 1);
        EXPECT_EQ(U16(bytes, 28), 24);
        EXPECT_EQ(U32(bytes, 30), 0u);
        EXPECT_EQ(U32(bytes, 34), bytes.size() - 54);
        for (size_t at = 38; at < 54; at += 4) EXPECT_EQ(U32(bytes, at), 0u);
        rowBytes = uint32_t(width) * 3;
        while (rowBytes % 4) ++rowBytes;
    }
    const uint8_t* Pixel(int x, int y) const {
        return bytes.data() + 54 + size_t(height - 1 - y) * rowBytes + size_t(x) * 3;
    }
};

}  // namespace

TEST(ShotImage, BmpFilesReadBackWithTheirSizesAndPixels) {
    ScratchDir dir;
    struct Case {
        int w, h;
        size_t fileBytes;
    };
    for (const Case c : {Case{640, 480, 54 + 480 * 1920}, Case{3, 5, 54 + 5 * 12}}) {
        SCOPED_TRACE(c.w);
        auto picture = Picture(c.w, c.h);
        const std::string path = dir.File("sub/folder/shot" + std::to_string(c.w) + ".bmp");
        ASSERT_TRUE(WriteBmpFile(path, picture.get()));  // the folders are made
        BmpReader bmp(path);
        bmp.CheckHeaders();
        EXPECT_EQ(bmp.bytes.size(), c.fileBytes);
        EXPECT_EQ(bmp.width, c.w);
        EXPECT_EQ(bmp.height, c.h);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) ASSERT_EQ(std::memcmp(bmp.Pixel(x, y), At(*picture, x, y), 3), 0);
        if (c.w == 3) {
            // 9 bytes of pixels and 3 of padding, zero, in every row.
            for (int row = 0; row < c.h; ++row)
                for (int k = 9; k < 12; ++k) EXPECT_EQ(bmp.bytes[54 + row * 12 + k], 0);
        }
    }
}

TEST(ShotImage, BmpWriteFailuresAreReported) {
    ScratchDir dir;
    auto picture = Picture(4, 4);
    EXPECT_FALSE(WriteBmpFile(dir.File("x.bmp"), nullptr));
    dir.Write("file", "x");
    EXPECT_FALSE(WriteBmpFile(dir.File("file/x.bmp"), picture.get()));  // a file where a folder must go
    // Replacing an old file: the old one stays whole when the new one cannot be written.
    dir.MakeFolder("old.bmp.part");
    dir.Write("old.bmp", "old");
    EXPECT_FALSE(WriteBmpFile(dir.File("old.bmp"), picture.get()));
    EXPECT_EQ(dir.Read("old.bmp"), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

TEST(ShotImage, OverlayCorners) {
    struct Case {
        int corner, x, y;
    };
    for (const Case c :
         {Case{0, 0, 430}, Case{1, 540, 430}, Case{3, 540, 0}, Case{2, 0, 0}, Case{-1, 0, 0}}) {
        const Position p = GetOverlayPosition(640, 480, 100, 50, c.corner);
        EXPECT_EQ(p.x, c.x) << c.corner;
        EXPECT_EQ(p.y, c.y) << c.corner;
    }
    auto picture = Picture(8, 8);
    const Position none = GetOverlayPosition(picture.get(), nullptr, 1);
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.y, 0);
}

TEST(ShotImage, MaskedBlendRoundsAsymmetrically) {
    struct Case {
        uint8_t d, s, m, out;
    };
    const Case cases[] = {
        {100, 200, 255, 200}, {200, 100, 255, 101}, {100, 200, 0, 100}, {200, 100, 0, 200},
        {100, 200, 128, 150}, {200, 100, 128, 151}, {0, 255, 255, 255}, {255, 0, 255, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BlendByte(c.d, c.s, c.m), c.out) << int(c.d) << " " << int(c.s) << " " << int(c.m);

    // The same through whole pictures: colour bytes blended, the fourth kept.
    auto picture = Solid(4, 4, 100, 200, 100, 7);
    auto overlay = Solid(2, 2, 200, 100, 200, 9);
    auto mask = Solid(2, 2, 255, 255, 128);
    auto out = BlendOverlay(picture.get(), 1, 1, overlay.get(), mask.get());
    ASSERT_TRUE(out);
    const uint8_t blended[4] = {200, 101, 150, 7};
    EXPECT_EQ(std::memcmp(At(*out, 1, 1), blended, 4), 0);
    EXPECT_EQ(std::memcmp(At(*out, 0, 0), At(*picture, 0, 0), 4), 0);
}

TEST(ShotImage, BlendIsClippedOnAllSidesAndToTheMask) {
    auto picture = Solid(4, 4, 10, 10, 10);
    auto overlay = Solid(3, 3, 250, 250, 250, 1);
    // Without a mask the overlay replaces; placed half outside on the left and top
    // and on the right and bottom, only what lands inside is drawn.
    for (const Position at :
         {Position{-2, -2}, Position{2, 2}, Position{-100000, 3}, Position{INT32_MAX, 0}}) {
        auto out = BlendOverlay(picture.get(), at.x, at.y, overlay.get(), nullptr);
        ASSERT_TRUE(out);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const bool covered = x >= at.x && int64_t(x) < int64_t(at.x) + 3 && y >= at.y && y < at.y + 3;
                EXPECT_EQ(At(*out, x, y)[0], covered ? 250 : 10)
                    << at.x << "," << at.y << " " << x << "," << y;
            }
    }
    // A mask smaller than the overlay: only the part the mask covers is blended.
    auto smallMask = Solid(1, 2, 255, 255, 255);
    auto out = BlendOverlay(picture.get(), 0, 0, overlay.get(), smallMask.get());
    ASSERT_TRUE(out);
    EXPECT_EQ(At(*out, 0, 0)[0], 250);
    EXPECT_EQ(At(*out, 0, 1)[0], 250);
    EXPECT_EQ(At(*out, 1, 0)[0], 10);
    EXPECT_EQ(At(*out, 0, 2)[0], 10);
    // An overlay pixel of value 0 leaves the picture alone without a mask.
    auto black = Solid(2, 2, 0, 0, 0, 0);
    out = BlendOverlay(picture.get(), 0, 0, black.get(), nullptr);
    EXPECT_EQ(At(*out, 0, 0)[0], 10);
    // No picture, no copy.
    EXPECT_FALSE(BlendOverlay(nullptr, 0, 0, overlay.get(), nullptr));
}
