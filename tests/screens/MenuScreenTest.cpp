// The system menu over the demo's pictures: the strips sliding in from the right
// edge and out again, the disabled save strip that neither focus nor a click can
// reach, a right click or Esc finishing the slide and then closing, a chosen
// screen opened over the menu (the menu staying when nothing opened), and the
// script's own picture name.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "screens/MenuScreen.h"
#include "screens/TitleMenuFixture.h"

using screentest::TitleMenuFixture;

namespace {

constexpr uint32_t kGame = 0x203040;  // the fixture's captured game picture

class MenuScreenTest : public ::testing::Test, public TitleMenuFixture {
public:
    void SetUp() override { ASSERT_TRUE(mgr->Init()); }
    CMenuScreen& Menu() { return static_cast<CMenuScreen&>(Screen(CSysScreenMgr::kMenu)); }
    plat::POINT At(int button) { return PointOf(CSysScreenMgr::kMenu, button); }
    // Opens the menu and ticks until its strips are in.
    void OpenAndSettle() {
        ASSERT_TRUE(mgr->OpenMenu());
        RunTo(now + 400);
        ASSERT_EQ(Menu().state, CSysScreen::kRunning);
    }
    // The pixel of a look's cell in the menu picture, where the cell's face is.
    uint32_t SheetPixel(int button, int look) {
        ScreenCell cell;
        EXPECT_TRUE(Menu().GetCell(&cell, 2, 1 + 4 * button + look));
        return screentest::PixelOf(*Menu().GetPlaneSurface(2), cell.sx + 8, cell.sy + cell.height / 2);
    }
    // The look a strip slides in with: backlog is disabled without a backlog.
    int LookOf(int button) {
        return Menu().IsEnabled(button) ? CMenuScreen::kNormal : CMenuScreen::kDisabled;
    }
    uint32_t ShownAtFace(int button) {
        const plat::POINT p = At(button);
        return Shown(plat::POINT{p.x - tldemo::MenuLayout::kButtonW / 2 + 8, p.y});
    }
};

TEST_F(MenuScreenTest, StripsSlideInFromTheRightThenOutAgain) {
    ASSERT_TRUE(mgr->OpenMenu());
    TickAt(now + 10);  // opening: the close button is drawn, the slides start
    EXPECT_EQ(Menu().state, CSysScreen::kWaiting);
    EXPECT_TRUE(Menu().AnyMoverActive());
    EXPECT_EQ(ShownAtFace(CMenuScreen::kSave), kGame) << "not there before its delay";
    EXPECT_TRUE(Alike(ShownAtFace(CMenuScreen::kClose), SheetPixel(CMenuScreen::kClose, 0)))
        << "close does not slide";
    // Half way through the load strip's slide (33 ms delay, 150 ms long) it is
    // between the right edge and its place.
    RunTo(now + 33 + 75);
    const ScreenMover* load = nullptr;
    for (int i = 0; i < CSysScreen::kMoverCount; ++i)
        if (Menu().GetMover(i).active && Menu().GetMover(i).to.y == tldemo::MenuLayout::ButtonY(1))
            load = &Menu().GetMover(i);
    ASSERT_NE(load, nullptr);
    EXPECT_GT(load->current.x, tldemo::MenuLayout::kButtonX);
    EXPECT_LT(load->current.x, 640);
    RunTo(now + 300);
    EXPECT_EQ(Menu().state, CSysScreen::kRunning);
    for (int b = 0; b < 4; ++b) EXPECT_TRUE(Alike(ShownAtFace(b), SheetPixel(b, LookOf(b)))) << "strip " << b;

    mgr->OnLButtonDown(0, At(CMenuScreen::kClose));
    EXPECT_EQ(Menu().state, CSysScreen::kWaiting);
    EXPECT_EQ(ShownAtFace(CMenuScreen::kClose), kGame) << "the menu is wiped at once";
    // While the strips slide out no button reacts.
    TickAt(now + 10);
    mgr->OnLButtonUp(0, At(CMenuScreen::kClose));
    mgr->OnLButtonDown(0, At(CMenuScreen::kLoad));
    EXPECT_TRUE(host.launch.opened.empty());
    RunTo(now + 400);
    EXPECT_FALSE(mgr->IsAnyScreenOpen());
    for (int b = 0; b < 5; ++b) EXPECT_EQ(ShownAtFace(b), kGame) << "button " << b << " gone";
    EXPECT_EQ(host.screens.menuAllowed, 1) << "the right-click menu permission comes back";
}

TEST_F(MenuScreenTest, DisabledSaveSlidesInGreyAndTakesNeitherFocusNorClick) {
    host.launch.saveAllowed = false;
    OpenAndSettle();
    EXPECT_TRUE(
        Alike(ShownAtFace(CMenuScreen::kSave), SheetPixel(CMenuScreen::kSave, CMenuScreen::kDisabled)));
    EXPECT_NE(SheetPixel(CMenuScreen::kSave, CMenuScreen::kDisabled), SheetPixel(CMenuScreen::kSave, 0));
    // Round the ring both ways: the focus never rests on save.
    for (uint32_t vk : {plat::VK_DOWN, plat::VK_UP}) {
        std::vector<int> seen;
        for (int i = 0; i < 6; ++i) {
            mgr->OnKeyDown(vk);
            mgr->OnKeyUp(vk);
            seen.push_back(Menu().focus);
        }
        for (int f : seen) EXPECT_NE(f, CMenuScreen::kSave);
        EXPECT_NE(std::find(seen.begin(), seen.end(), int(CMenuScreen::kLoad)), seen.end());
    }
    mgr->OnLButtonDown(0, At(CMenuScreen::kSave));
    EXPECT_TRUE(host.launch.opened.empty());
    EXPECT_EQ(Menu().state, CSysScreen::kRunning);
    // The hover over it shows nothing but the disabled look.
    mgr->OnMouseMove(0, At(CMenuScreen::kSave));
    EXPECT_TRUE(
        Alike(ShownAtFace(CMenuScreen::kSave), SheetPixel(CMenuScreen::kSave, CMenuScreen::kDisabled)));
}

TEST_F(MenuScreenTest, RightClickOrEscFinishesTheSlideThenCloses) {
    const std::vector<std::function<void()>> presses = {
        [&] {
            mgr->OnRButtonDown(0, plat::POINT{20, 20});
        },
        [&] {
            mgr->OnKeyDown(plat::VK_ESCAPE);
            mgr->OnKeyUp(plat::VK_ESCAPE);
        },
    };
    for (size_t i = 0; i < presses.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(mgr->OpenMenu());
        TickAt(now + 10);
        ASSERT_TRUE(Menu().AnyMoverActive());
        presses[i]();
        EXPECT_FALSE(Menu().AnyMoverActive());
        for (int b = 0; b < 4; ++b) EXPECT_TRUE(Alike(ShownAtFace(b), SheetPixel(b, LookOf(b))));
        TickAt(now + 10);
        EXPECT_EQ(Menu().state, CSysScreen::kRunning);
        presses[i]();
        EXPECT_EQ(Menu().slideState, CMenuScreen::kSlidOut);
        RunTo(now + 400);
        EXPECT_FALSE(mgr->IsAnyScreenOpen());
    }
}

TEST_F(MenuScreenTest, ChosenScreenOpensOverTheMenuOrTheMenuStays) {
    struct Case {
        int button;
        const char* screen;
    };
    for (const Case& c : {Case{CMenuScreen::kSave, "save"}, Case{CMenuScreen::kLoad, "load"},
                          Case{CMenuScreen::kOptions, "options"}}) {
        SCOPED_TRACE(c.screen);
        for (bool opens : {true, false}) {
            host.launch.opened.clear();
            host.launch.opensScreens = opens;
            OpenAndSettle();
            mgr->OnLButtonDown(0, At(c.button));
            mgr->OnLButtonUp(0, At(c.button));
            EXPECT_EQ(host.launch.opened, std::vector<std::string>{c.screen});
            if (opens) {
                EXPECT_EQ(Menu().state, CSysScreen::kClosing);
                EXPECT_EQ(ShownAtFace(c.button), kGame) << "the next screen finds the game picture";
            } else {
                EXPECT_EQ(Menu().state, CSysScreen::kRunning);
                EXPECT_TRUE(Alike(ShownAtFace(c.button), SheetPixel(c.button, CMenuScreen::kHover)));
                EXPECT_TRUE(Alike(ShownAtFace(CMenuScreen::kClose), SheetPixel(CMenuScreen::kClose, 0)));
                mgr->OnKeyDown(plat::VK_ESCAPE);
                mgr->OnKeyUp(plat::VK_ESCAPE);
            }
            RunTo(now + 400);
            EXPECT_FALSE(mgr->IsAnyScreenOpen());
        }
    }
    // Without a backlog in message window 0 the backlog button is disabled.
    OpenAndSettle();
    host.launch.opened.clear();
    mgr->OnLButtonDown(0, At(CMenuScreen::kBacklog));
    EXPECT_TRUE(host.launch.opened.empty());
}

TEST_F(MenuScreenTest, TheScriptRenamesThePicture) {
    for (const tlpack::PackEntry& entry : tldemo::DrawTitleMenuPictures())
        if (entry.name == "MENU.gg3") dir.Write("GGD/OTHER.gg3", entry.data);
    mgr->SetScreenString(CSysScreenMgr::kMenu, 0, "OTHER.gg3");
    OpenAndSettle();
    EXPECT_STREQ(Menu().GetString(0), "OTHER.gg3");
    mgr->OnKeyDown(plat::VK_ESCAPE);
    RunTo(now + 400);
    mgr->SetScreenString(CSysScreenMgr::kMenu, 1, "none.GGD");
    EXPECT_FALSE(mgr->OpenMenu());
    EXPECT_FALSE(mgr->IsAnyScreenOpen());
}

}  // namespace
