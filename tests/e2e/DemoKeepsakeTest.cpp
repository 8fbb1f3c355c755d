// The demo's keepsake: at the end GRPOUT offers the dawn as a picture, and OK in
// the screen-save dialog writes HOSHI000.bmp into the game's BMP folder with the
// screen's pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "DemoFixture.h"
#include "game/GameWnd.h"
#include "graphics/Surface.h"
#include "graphics/VramManager.h"
#include "platform/ui/ScriptedDriver.h"

namespace {

using Target = plat::ui::ScriptedDriver::Target;

class DemoKeepsakeTest : public e2e::DemoFixture {};

TEST_F(DemoKeepsakeTest, OkSavesTheDawnAsTheFirstNumberedPicture) {
    plat::ui::ScriptedDriver driver;
    // Queued before the run because PlayUntil answers title, options, confirmation and story waits
    // but not this dialog.
    driver.Click(Target::Id(plat::IDOK));
    ASSERT_TRUE(PlayUntil([&] { return H().Variable(41) == 1; }, {.limitMs = 120000}));
    // The streamed front() is evaluated only when the expectation fails, so it never runs on an
    // empty list.
    EXPECT_TRUE(driver.Errors().empty()) << driver.Errors().front();
    EXPECT_EQ(driver.StepsLeft(), 0u);

    std::ifstream in(run_.File("game/BMP/HOSHI000.bmp"), std::ios::binary);
    const std::vector<uint8_t> bmp{std::istreambuf_iterator<char>(in), {}};
    // 54 bytes of headers, then 480 rows of 640 * 3 = 1920 bytes, a multiple of 4 and so without
    // padding.
    ASSERT_EQ(bmp.size(), 54u + 480 * 1920);
    const CSurface* screen = g_pGameWnd->GetVram()->GetSlot(0);
    ASSERT_NE(screen, nullptr);
    int differing = 0;
    for (int y = 0; y < 480; y += 7)
        for (int x = 0; x < 640; x += 5) {
            const uint8_t* g = screen->GetBits() + y * screen->GetStride() + x * 4;
            // Rows are stored bottom-up: screen row 0 is read at 54 + 479 * 1920, row 479 right
            // after the headers.
            const uint8_t* f = bmp.data() + 54 + size_t(479 - y) * 1920 + size_t(x) * 3;
            // Compares three colour bytes; the surface's fourth has no counterpart in the file.
            if (std::memcmp(f, g, 3) != 0) ++differing;
        }
    EXPECT_EQ(differing, 0);
}

}  // namespace

namespace {

TEST_F(DemoKeepsakeTest, TheOtherItemTakesNoPicture) {
    ASSERT_TRUE(PlayUntil([&] { return H().Variable(40) == 1; }, {.choice = 1, .limitMs = 120000}));
    EXPECT_EQ(H().Variable(42), 1);
    EXPECT_EQ(H().Variable(41), 0);
    // SetUp copies the game folder afresh for each test, so another test's picture cannot appear
    // here.
    EXPECT_FALSE(std::ifstream(run_.File("game/BMP/HOSHI000.bmp")).good());
}

}  // namespace
