// SGL in the running game: a scenario shows a red picture, saves into slot 3 and
// loads that slot's thumbnail into a blue VRAM slot; the thumbnail lands there
// as the save file holds it.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "GameFixture.h"
#include "graphics/Surface.h"
#include "graphics/VramManager.h"
#include "support/GameWndFixture.h"

namespace {

constexpr const char* kStart =
    " GC 0, 200, 40, 40\n GN 0, 0, 0\n"
    " VSET 10, 200, 150\n GC 10, 0, 0, 255\n"
    " EXT 1, 3, -1\n"
    " SGL 3, 10, 20, 30\n"
    " SGL 4, 10, 100, 70\n"  // an empty slot loads nothing
    " HS 1, 1\n"
    "end:\n JP end\n";

constexpr size_t kDirectoryAt = 3344, kThumbPixelsAt = 16 + 40;
constexpr int kThumbW = 96, kThumbH = 72;

uint32_t U32(const std::vector<uint8_t>& f, size_t at) {
    return uint32_t(f[at]) | uint32_t(f[at + 1]) << 8 | uint32_t(f[at + 2]) << 16 | uint32_t(f[at + 3]) << 24;
}

// 0xRRGGBB of a slot pixel.
uint32_t PixelOf(const CSurface& s, int x, int y) {
    const uint8_t* p = s.GetBits() + int64_t(y) * s.GetStride() + 4 * x;
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

class SaveThumbnailGameTest : public GameFolderTest {};

TEST_F(SaveThumbnailGameTest, SglLoadsTheSavedThumbnailIntoTheSlot) {
    WriteScenario("START", kStart);
    e2e::GameFixture harness(game);
    ASSERT_TRUE(harness.Start());
    ASSERT_TRUE(harness.RunUntil([&] { return harness.Variable(1) == 1; }, 5000));
    EXPECT_TRUE(harness.MessageBoxes().empty());

    const std::vector<uint8_t> file = harness.SaveFile();
    const size_t at = U32(file, kDirectoryAt + 3 * 64);
    ASSERT_LE(at + kThumbPixelsAt + size_t(kThumbW) * kThumbH * 3, file.size());
    const CSurface* slot = g_pGameWnd->GetVram()->GetSlot(10);
    ASSERT_NE(slot, nullptr);
    for (int y = 0; y < 150; ++y) {
        for (int x = 0; x < 200; ++x) {
            const bool inside = x >= 20 && x < 20 + kThumbW && y >= 30 && y < 30 + kThumbH;
            uint32_t expected = 0x0000FF;
            if (inside) {
                const uint8_t* p =
                    &file[at + kThumbPixelsAt + (size_t(y - 30) * kThumbW + size_t(x - 20)) * 3];
                expected = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            }
            ASSERT_EQ(PixelOf(*slot, x, y), expected) << x << "," << y;
        }
    }
    // The thumbnail is the red screen at the time of the save.
    EXPECT_EQ(PixelOf(*slot, 20 + 48, 30 + 36), 0xC82828u);
}

}  // namespace
