// The screen manager: the stack with its snapshot, the pop that hands input back
// to the screen below, the drain when the last screen closes, the full stack,
// the forwarders with nothing open, and the joystick's key messages.
#include <gtest/gtest.h>

#include "screens/ScreenMgrFixture.h"
#include "screens/SysScreenMgr.h"

using screentest::ProbeScreen;
using screentest::ScreenMgrFixture;

namespace {

class SysScreenMgrTest : public ::testing::Test, public ScreenMgrFixture {
protected:
    // Probe screens as the menu (4) and the backlog (5).
    ProbeScreen* Probe(int id) {
        auto screen = std::make_unique<ProbeScreen>(&host.screens);
        ProbeScreen* raw = screen.get();
        mgr->SetScreen(id, std::move(screen));
        return raw;
    }
    void Close(ProbeScreen* s) { s->state = CSysScreen::kClosing; }
};

TEST_F(SysScreenMgrTest, NestedScreensShareTheFirstSnapshotAndPopBackToTheScreenBelow) {
    ProbeScreen* menu = Probe(CSysScreenMgr::kMenu);
    ProbeScreen* log = Probe(CSysScreenMgr::kBacklog);
    ASSERT_TRUE(mgr->OpenMenu());
    CSurface* first = mgr->GetSnapshot();
    ASSERT_NE(first, nullptr);
    TickAt(1000);
    host.captureColour = 0xFF00FF;  // what a second capture would show
    ASSERT_TRUE(mgr->OpenBacklog());
    EXPECT_EQ(host.captures, 1);
    EXPECT_EQ(mgr->GetSnapshot(), first);
    EXPECT_EQ(screentest::PixelOf(*log->GetPlaneSurface(0), 0, 0), 0x203040u);
    EXPECT_EQ(mgr->StackTop(), 1);
    EXPECT_EQ(mgr->StackEntry(0), CSysScreenMgr::kMenu);
    EXPECT_EQ(mgr->StackEntry(1), CSysScreenMgr::kBacklog);

    // Input goes to the top screen only.
    TickAt(1010);
    mgr->OnLButtonDown(0, ProbeScreen::Inside(1));
    EXPECT_EQ(log->Clicks(), 1);
    EXPECT_EQ(menu->Clicks(), 0);

    Close(log);
    TickAt(1020);  // closing
    host.cursor = ProbeScreen::Inside(2);
    menu->TakeLog();
    TickAt(1030);  // popped: the menu is activated at the cursor
    EXPECT_EQ(mgr->StackTop(), 0);
    EXPECT_EQ(mgr->StackEntry(1), -1);
    EXPECT_EQ(menu->TakeLog(), (std::vector<std::string>{"hover 2 +sound"}));
    EXPECT_TRUE(host.drains.empty());
    mgr->OnLButtonDown(0, ProbeScreen::Inside(3));
    EXPECT_EQ(menu->Clicks(), 1);
}

TEST_F(SysScreenMgrTest, TheLastCloseDrainsOnceAndClearsTheScreensRequests) {
    ProbeScreen* menu = Probe(CSysScreenMgr::kMenu);
    ASSERT_TRUE(mgr->OpenMenu());
    TickAt(1000);
    mgr->SetLoadDone();
    mgr->SetTitleRequested();
    Close(menu);
    host.cursor = plat::POINT{321, 123};
    TickAt(1010);
    EXPECT_TRUE(host.drains.empty());
    EXPECT_TRUE(mgr->IsLoadDone());
    TickAt(1020);
    ASSERT_EQ(host.drains.size(), 1u);
    EXPECT_EQ(host.drains[0].x, 321);
    EXPECT_EQ(host.drains[0].y, 123);
    EXPECT_FALSE(mgr->IsLoadDone());
    EXPECT_FALSE(mgr->IsTitleRequested());
    EXPECT_EQ(mgr->StackTop(), -1);
    EXPECT_FALSE(mgr->IsAnyScreenOpen());
    TickAt(1030);
    EXPECT_EQ(host.drains.size(), 1u);
    // The snapshot stays until the next first open replaces it.
    EXPECT_NE(mgr->GetSnapshot(), nullptr);
}

TEST_F(SysScreenMgrTest, ANinthPushIsRefused) {
    Probe(CSysScreenMgr::kMenu);
    // An open screen is pushed again without being opened again.
    for (int i = 0; i < CSysScreenMgr::kStackSize; ++i) ASSERT_TRUE(mgr->OpenMenu()) << i;
    EXPECT_FALSE(mgr->OpenMenu());
    EXPECT_EQ(mgr->StackTop(), CSysScreenMgr::kStackSize - 1);
    for (int i = 0; i < CSysScreenMgr::kStackSize; ++i) EXPECT_EQ(mgr->StackEntry(i), CSysScreenMgr::kMenu);
}

TEST_F(SysScreenMgrTest, FailedCaptureOrAbsentScreenLeavesTheStackAlone) {
    EXPECT_FALSE(mgr->OpenOptions());  // no options screen
    ProbeScreen* menu = Probe(CSysScreenMgr::kMenu);
    host.failCapture = true;
    EXPECT_FALSE(mgr->OpenMenu());
    EXPECT_EQ(mgr->StackTop(), -1);
    EXPECT_FALSE(menu->open);
    // Nothing open: the forwarders reach no screen.
    mgr->OnLButtonDown(0, ProbeScreen::Inside(0));
    mgr->OnKeyDown(plat::VK_RETURN);
    mgr->OnMouseMove(0, ProbeScreen::Inside(1));
    EXPECT_TRUE(menu->log.empty());
}

// Each row: time, joystick bits, the key messages expected (+ down, - up).
struct JoyStep {
    uint32_t t;
    uint32_t bits;
    std::vector<std::pair<bool, uint32_t>> keys;
    int clicks;
};

TEST_F(SysScreenMgrTest, JoystickPostsKeysOnceThenAfter500ThenEvery30AndReleasesWhatWasLetGo) {
    plat::headless::SetJoystick(true, 0);
    ASSERT_TRUE(mgr->Init());
    constexpr uint32_t kUp = 1, kRight = 8, kButton1 = 16, kButton5 = 1u << 8;
    const uint32_t up = plat::VK_UP, right = plat::VK_RIGHT, enter = plat::VK_RETURN;
    const std::vector<JoyStep> steps = {
        {1000, kUp, {{true, up}}, 0},
        {1400, kUp, {}, 0},
        {1500, kUp, {}, 0},
        {1501, kUp, {{true, up}}, 0},
        {1531, kUp, {}, 0},
        {1532, kUp, {{true, up}}, 0},
        {1540, kUp | kRight, {{true, up}, {true, right}}, 0},
        // A partial release lets go of Up at once and holds Right without a flood.
        {1550, kRight, {{false, up}, {true, right}}, 0},
        {1560, kRight, {}, 0},
        {1570, kRight, {}, 0},
        // Buttons 4..8 post nothing and change nothing.
        {1580, kRight | kButton5, {}, 0},
        {2051, kRight | kButton5, {{true, right}}, 0},
        {2060, 0, {{false, right}}, 0},
        {2070, 0, {}, 0},
        {3000, kButton1, {{true, enter}}, 0},
        {3010, 0, {{false, enter}}, 1},
    };
    for (const JoyStep& step : steps) {
        plat::headless::SetJoystick(true, step.bits);
        const int clicksBefore = host.clicks;
        TickAt(step.t);
        EXPECT_EQ(host.TakeKeys(), step.keys) << "at " << step.t;
        EXPECT_EQ(host.clicks - clicksBefore, step.clicks) << "at " << step.t;
    }
}

TEST_F(SysScreenMgrTest, WithoutAJoystickNothingIsPosted) {
    plat::headless::SetJoystick(false, 0);
    ASSERT_TRUE(mgr->Init());
    EXPECT_EQ(host.thumbnailLoads, 1);
    ASSERT_NE(mgr->GetThumbnails(), nullptr);
    EXPECT_EQ(mgr->GetThumbnails()->GetSize().cy, 72 * 60);
    plat::headless::SetJoystick(false, 1);
    TickAt(1000);
    EXPECT_TRUE(host.TakeKeys().empty());
}

}  // namespace
