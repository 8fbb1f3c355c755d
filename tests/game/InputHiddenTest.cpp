// The main window's input while the message windows are hidden: what brings them
// back without counting as a click on the game, the right button with and without
// its hiding switch, and Enter as a press and release on the waiting window.
#include "platform/Input.h"
#include "support/InputHiddenFixture.h"

namespace {
constexpr const char* kTwoPages = " PM 0, text \"あいう{wait}えお\"\n HS 0, 1\nend:\n JP end\n";
}

class InputHiddenTest : public MessageWindowGameTest {
protected:
    void SetUp() override {
        MessageWindowGameTest::SetUp();
        StartWithWindow(kTwoPages);
        ASSERT_TRUE(PassUntil([&] { return WindowWaitsForClick(); }, 500, 10));
    }
    void HideWithSpace() {
        Key(plat::VK_SPACE, true);
        Key(plat::VK_SPACE, false);
        ASSERT_TRUE(Hidden());
    }
    // Scripted input dispatched together with what its handlers post.
    void ButtonAndCommands(int button, int x, int y, bool down) {
        plat::headless::ScheduleClick(clock->Now(), button, x, y, down);
        DispatchAll();
    }
};

TEST_F(InputHiddenTest, WaysBackFromHiddenWindowsAreNoClickOnTheWaitingWindow) {
    struct Case {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        {"left press and release", [&] { Click(100, 100); }},
        {"left release outside the picture", [&] { Button(0, 700, 100, true), Button(0, 700, 100, false); }},
        {"Return", [&] { Key(plat::VK_RETURN, true), Key(plat::VK_RETURN, false); }},
        {"Shift", [&] { Key(plat::VK_SHIFT, true), Key(plat::VK_SHIFT, false); }},
        {"middle button", [&] { ButtonAndCommands(2, 50, 50, true), ButtonAndCommands(2, 50, 50, false); }},
        {"Space", [&] { Key(plat::VK_SPACE, true), Key(plat::VK_SPACE, false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HideWithSpace();
        c.act();
        EXPECT_FALSE(Hidden());
        // Nothing stays held or captured for a press the game never saw.
        EXPECT_EQ(wnd->mouse.leftHeld, 0);
        EXPECT_FALSE(wnd->HasCapture());
        EXPECT_EQ(Window0()->holdsCapture, 0);
        for (int i = 0; i < 20; ++i) Pass(10);
        EXPECT_TRUE(WindowWaitsForClick());
        EXPECT_EQ(Reached(), 0);
    }
    // Shown again, the same click goes on with the text.
    Click(100, 100);
    EXPECT_TRUE(PassUntil([&] { return Reached() == 1; }, 500, 10));
}

TEST_F(InputHiddenTest, RightClickHidesAndShowsByItsSwitch) {
    struct Case {
        uint8_t hidesWindows;
        bool hiddenBefore;
        int x;
        bool hiddenAfter;
    } cases[] = {
        {1, false, 100, true},   // the default hides them
        {1, true, 100, false},   // and brings them back
        {1, false, 700, false},  // not from the letterbox
        {1, true, 700, false},   // but hidden ones come back from anywhere
        {0, true, 100, false},   // switch cleared: hidden windows still come back
        {0, false, 100, false},  // but shown ones stay (no menu allowed)
    };
    wnd->ui.rightClickMenuAllowed = 0;
    for (const Case& c : cases) {
        theApp.rightClickHidesWindows = c.hidesWindows;
        if (c.hiddenBefore) HideWithSpace();
        ASSERT_EQ(Hidden(), c.hiddenBefore);
        ButtonAndCommands(1, c.x, 100, true);
        ButtonAndCommands(1, c.x, 100, false);
        EXPECT_EQ(Hidden(), c.hiddenAfter) << int(c.hidesWindows) << c.hiddenBefore << " x " << c.x;
        if (Hidden()) Key(plat::VK_SPACE, true), Key(plat::VK_SPACE, false);  // shown for the next case
        ASSERT_FALSE(Hidden());
    }
    EXPECT_TRUE(WindowWaitsForClick());
    EXPECT_EQ(Reached(), 0);
}

TEST_F(InputHiddenTest, EnterPressesTheWaitingWindowAndItsReleaseEndsTheWait) {
    Key(plat::VK_RETURN, true);
    // The press lands on the window (it holds the capture for the release), as a
    // press of the mouse would, but holds no mouse button.
    EXPECT_EQ(Window0()->holdsCapture, 1);
    EXPECT_EQ(wnd->mouse.leftHeld, 0);
    Pass(10);
    EXPECT_TRUE(WindowWaitsForClick());
    Key(plat::VK_RETURN, false);
    EXPECT_EQ(Window0()->holdsCapture, 0);
    EXPECT_FALSE(WindowWaitsForClick());
    EXPECT_TRUE(PassUntil([&] { return Reached() == 1; }, 500, 10));
}
