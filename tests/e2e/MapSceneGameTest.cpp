// The demo's map scene played headless: the places answered by the mouse and by
// the keys, the highlight drawn and taken away, the command window in the
// corner, and the cursor on show at each moment (the game's star over the map,
// the arrow again afterwards).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "DemoFixture.h"
#include "platform/Clock.h"
#include "platform/Cursor.h"
#include "platform/Types.h"
#include "platform/headless/Headless.h"
#include "script/ScriptVM.h"
#include "support/ScratchDir.h"
#include "tools/demo/DemoBuilder.h"

namespace {

using namespace e2e;

// demo/scenario/MAPDEMO.tls
constexpr int kPlace = 50, kAnswer = 51;

}  // namespace

class MapSceneGameTest : public DemoFixture {
protected:
    bool InMap() { return H().Vm().GetScenarioName() == std::string("MAPDEMO"); }
    // Clicks through the story until the map waits for a place.
    void PlayToTheMap() {
        ASSERT_TRUE(PlayUntil([&] { return InMap() && H().CurrentOp() == kOpIG; }))
            << "stuck at op " << H().CurrentOp() << " in " << H().Vm().GetScenarioName();
        H().RunUntil(H().Elapsed() + 100);
    }
    // Clicks on until the map scene is over.
    void PlayOutOfTheMap() {
        uint32_t nextClick = 0;
        ASSERT_TRUE(H().RunUntil(
            [&] {
                if (!InMap()) return true;
                if (H().CurrentOp() == kOpPM && plat::headless::PendingEvents() == 0 &&
                    plat::TimeDiff(H().Elapsed(), nextClick) >= 0) {
                    H().Click(H().Elapsed() + 20, kStoryX, kStoryY);
                    nextClick = H().Elapsed() + 200;
                }
                return false;
            },
            20000));
    }
    void MoveTo(int x, int y) {
        plat::headless::ScheduleMove(plat::NowMs() + 5, x, y);
        H().RunUntil(H().Elapsed() + 50);
    }
    void Press(int vk) {
        H().Key(H().Elapsed() + 5, vk);
        H().RunUntil(H().Elapsed() + 80);
    }
    // The shown cursor is the star the scene loaded: a 32 x 32 picture with its
    // hot spot at the centre.
    static bool StarShown() {
        const plat::Cursor* c = plat::headless::ShownCursorOnScreen();
        return c != nullptr && !c->IsSystem() && c->Frames().size() == 1 && c->Frames()[0].width == 32 &&
               c->Frames()[0].hotX == 15 && c->Frames()[0].hotY == 15;
    }
    static bool ArrowShown() {
        return plat::headless::ShownCursorOnScreen() ==
               plat::Cursor::System(plat::SystemCursor::kArrow).get();
    }
};

TEST_F(MapSceneGameTest, APlaceClickedWithTheMouse) {
    // Before the scene the arrow of the window's creation is on show.
    EXPECT_TRUE(ArrowShown());
    PlayToTheMap();
    EXPECT_TRUE(H().MessageBoxes().empty()) << "the hit map and the frame loaded";
    EXPECT_TRUE(StarShown()) << "the scene's own cursor";
    // The command window's light border in the top-right corner.
    const uint32_t border = H().Pixel(433, 13);
    EXPECT_GT((border >> 16) & 0xFF, 200u);
    EXPECT_GT(border & 0xFF, 200u);

    // The mouse over the hill highlights it; over the house moves the highlight.
    const uint32_t hill = H().Pixel(100, 150), house = H().Pixel(300, 120);
    MoveTo(150, 200);
    EXPECT_NE(H().Pixel(100, 150), hill);
    MoveTo(330, 130);
    EXPECT_EQ(H().Pixel(100, 150), hill);
    EXPECT_NE(H().Pixel(300, 120), house);
    // The click answers; the highlight goes.
    H().Click(H().Elapsed() + 5, 330, 130);
    ASSERT_TRUE(H().RunUntil([&] { return H().CurrentOp() != kOpIG; }, 2000));
    EXPECT_EQ(H().Variable(kPlace), 2);
    EXPECT_EQ(H().Variable(kAnswer), 1);
    H().RunUntil(H().Elapsed() + 50);
    EXPECT_EQ(H().Pixel(300, 120), house);

    PlayOutOfTheMap();
    EXPECT_TRUE(ArrowShown()) << "the arrow after the scene";
    EXPECT_FALSE(H().Vm().IsStopped()) << H().Vm().GetLastMessage();
}

TEST_F(MapSceneGameTest, TheRiverChosenWithTheKeysThroughTheTable) {
    PlayToTheMap();
    // The cursor rests over the message window, on no place: the keys start at
    // the default (the house), Left goes to the hill by the layout, Right back,
    // and Down follows the table to the river, which only the hit map makes.
    const uint32_t hill = H().Pixel(100, 150), house = H().Pixel(300, 120);
    Press(plat::VK_RIGHT);
    EXPECT_NE(H().Pixel(300, 120), house) << "the house is highlighted";
    Press(plat::VK_LEFT);
    EXPECT_NE(H().Pixel(100, 150), hill) << "the hill is highlighted";
    Press(plat::VK_RIGHT);
    EXPECT_EQ(H().Pixel(100, 150), hill);
    EXPECT_NE(H().Pixel(300, 120), house);
    Press(plat::VK_DOWN);
    EXPECT_EQ(H().Pixel(300, 120), house) << "the river has no box to draw";
    EXPECT_TRUE(StarShown());
    H().Key(H().Elapsed() + 5, plat::VK_RETURN);
    ASSERT_TRUE(H().RunUntil([&] { return H().CurrentOp() != kOpIG; }, 2000));
    EXPECT_EQ(H().Variable(kPlace), 4);
    EXPECT_EQ(H().Variable(kAnswer), 1);
    PlayOutOfTheMap();
    EXPECT_TRUE(ArrowShown());
}

TEST_F(MapSceneGameTest, TheRiverAnswersAClickThroughTheHitMap) {
    PlayToTheMap();
    H().Click(H().Elapsed() + 5, 200, 300);  // on the river, outside every box
    ASSERT_TRUE(H().RunUntil([&] { return H().CurrentOp() != kOpIG; }, 2000));
    EXPECT_EQ(H().Variable(kPlace), 4);
    PlayOutOfTheMap();
}
