// The screen base's life cycle and input: the per-tick driver, the gates that keep
// mouse and keys apart, clicks on the press, Enter against the arrow keys, the
// focus walk past disabled buttons, and looks repainted through the dirty rectangle.
#include <gtest/gtest.h>

#include "platform/Types.h"
#include "screens/ScreenFixture.h"

using screentest::FakeHost;
using screentest::ProbeScreen;

namespace {

bool Equal(const plat::RECT& a, const plat::RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

const plat::POINT kNowhere{600, 400};

class ScreenInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(screen.Open());
        ASSERT_TRUE(screen.Update(1000, kNowhere));  // opening -> running
        ASSERT_EQ(screen.state, CSysScreen::kRunning);
        screen.TakeLog();
        host.TakeRepaints();
    }
    void Key(uint32_t vk, bool down) {
        if (down)
            screen.OnKeyDown(vk, 1, 0);
        else
            screen.OnKeyUp(vk, 1, 0);
    }

    FakeHost host;
    ProbeScreen screen{&host};
};

TEST(ScreenLifeCycle, WalksOpeningRunningClosingAndIdle) {
    FakeHost host;
    ProbeScreen screen(&host);
    EXPECT_EQ(screen.state, CSysScreen::kIdle);
    EXPECT_EQ(screen.hover, 255);
    EXPECT_EQ(screen.gameShown, 1);
    EXPECT_FALSE(screen.Update(10, kNowhere)) << "an idle screen is popped";

    host.menuAllowed = 1;
    host.cursor = 3;
    ASSERT_TRUE(screen.Open());
    EXPECT_EQ(screen.state, CSysScreen::kOpening);
    EXPECT_EQ(screen.open, 1);
    EXPECT_EQ(screen.savedMenuAllowed, 1);
    EXPECT_EQ(screen.savedCursor, 3);
    EXPECT_EQ(screen.savedMsgWndState, 2);

    host.leftHeld = 1;
    EXPECT_TRUE(screen.Update(20, kNowhere));
    EXPECT_EQ(screen.state, CSysScreen::kRunning) << "the probe's OnOpening starts running";
    EXPECT_EQ(screen.leftHeld, 0) << "opening forgets what was held before";
    EXPECT_TRUE(screen.Update(25, kNowhere));
    EXPECT_EQ(screen.leftHeld, 1) << "held buttons are the main window's, copied each tick";
    EXPECT_EQ(screen.now, 25u);

    screen.state = CSysScreen::kWaiting;
    EXPECT_TRUE(screen.Update(30, kNowhere));
    EXPECT_EQ(screen.state, CSysScreen::kWaiting);

    screen.state = CSysScreen::kClosing;
    EXPECT_TRUE(screen.Update(40, kNowhere));
    EXPECT_EQ(screen.state, CSysScreen::kIdle);
    EXPECT_EQ(screen.open, 0);
    EXPECT_EQ(screen.GetHitMask(), nullptr);
    EXPECT_EQ(screen.GetPlaneSurface(0), nullptr);
    EXPECT_FALSE(screen.Update(50, kNowhere));
}

TEST_F(ScreenInputTest, PressClicksAtOnceAndReleaseOnlyHighlights) {
    screen.OnLButtonDown(0, ProbeScreen::Inside(1));
    EXPECT_EQ(screen.TakeLog(), (std::vector<std::string>{"pressed 1 +sound", "click 1"}));
    EXPECT_EQ(screen.lastClicked, 1);
    EXPECT_EQ(screen.LookOf(1), ProbeScreen::kPressed);
    auto repaints = host.TakeRepaints();
    ASSERT_EQ(repaints.size(), 1u) << "the pressed look reaches the window before OnClick runs";
    EXPECT_TRUE(Equal(repaints[0], ProbeScreen::ButtonRect(1)));

    screen.OnLButtonUp(0, ProbeScreen::Inside(1));
    EXPECT_EQ(screen.TakeLog(), (std::vector<std::string>{"normal 1", "hover 1"}));
    EXPECT_EQ(screen.LookOf(1), ProbeScreen::kHover);
    EXPECT_EQ(host.TakeRepaints().size(), 1u);

    // Released off every button: the highlight goes, nothing is clicked.
    screen.OnLButtonUp(0, kNowhere);
    EXPECT_EQ(screen.TakeLog(), (std::vector<std::string>{"normal 1"}));
    EXPECT_EQ(screen.hover, 255);
    EXPECT_EQ(screen.LookOf(1), ProbeScreen::kNormal);
}

TEST_F(ScreenInputTest, MouseAndKeysGateEachOther) {
    // A click while a key is down is ignored.
    Key(plat::VK_SHIFT, true);
    screen.OnLButtonDown(0, ProbeScreen::Inside(0));
    EXPECT_EQ(screen.Clicks(), 0);
    Key(plat::VK_SHIFT, false);
    screen.OnLButtonDown(0, ProbeScreen::Inside(0));
    EXPECT_EQ(screen.Clicks(), 1);
    screen.TakeLog();

    // A key while either mouse button is held is ignored; the held state is the
    // main window's, copied at each tick.
    screen.hover = 2;
    for (auto [left, right] : {std::pair{1, 0}, std::pair{0, 1}}) {
        host.leftHeld = uint8_t(left), host.rightHeld = uint8_t(right);
        screen.Update(2000, ProbeScreen::Inside(2));
        screen.TakeLog();
        Key(plat::VK_RETURN, true);
        EXPECT_EQ(screen.Clicks(), 0) << "left " << left << " right " << right;
        EXPECT_EQ(screen.keyLatch, 0) << "a refused key-down does not latch";
    }

    // The right button held stops the left button; the left held stops the right.
    host.leftHeld = 0, host.rightHeld = 1;
    screen.Update(2001, ProbeScreen::Inside(2));
    screen.OnLButtonDown(0, ProbeScreen::Inside(2));
    EXPECT_EQ(screen.Clicks(), 0);
    host.leftHeld = 1, host.rightHeld = 0;
    screen.Update(2002, ProbeScreen::Inside(2));
    screen.TakeLog();
    screen.OnRButtonDown(0, ProbeScreen::Inside(2));
    EXPECT_TRUE(screen.TakeLog().empty()) << "the right press keeps the highlight while the left is held";

    // Outside states 3 and 4 nothing gets through.
    host.leftHeld = 0;
    screen.Update(2003, ProbeScreen::Inside(2));
    screen.state = CSysScreen::kOpening;
    screen.OnLButtonDown(0, ProbeScreen::Inside(2));
    Key(plat::VK_RETURN, true);
    EXPECT_EQ(screen.Clicks(), 0);
}

TEST_F(ScreenInputTest, HeldEnterClicksOnceWhileArrowsRepeat) {
    screen.SetNavEntry(0, 0, 0, 3, 1, 0, 0, 3, 1);
    screen.SetNavEntry(1, 1, 1, 0, 2, 1, 1, 0, 2);
    screen.SetNavEntry(2, 2, 2, 1, 3, 2, 2, 1, 3);
    screen.SetNavEntry(3, 3, 3, 2, 0, 3, 3, 2, 0);
    screen.SetDefaultFocus(0);

    // Key-downs of a held arrow keep coming with the key repeat; each moves on.
    std::vector<int> focusSeen;
    for (int i = 0; i < 5; ++i) {
        Key(plat::VK_RIGHT, true);
        focusSeen.push_back(screen.focus);
    }
    Key(plat::VK_RIGHT, false);
    EXPECT_EQ(focusSeen, (std::vector<int>{0, 1, 2, 3, 0}));
    EXPECT_EQ(screen.LookOf(0), ProbeScreen::kHover);
    EXPECT_EQ(screen.LookOf(3), ProbeScreen::kNormal);
    screen.TakeLog();

    for (int i = 0; i < 4; ++i) Key(plat::VK_RETURN, true);
    EXPECT_EQ(screen.TakeLog(), (std::vector<std::string>{"pressed 0 +sound", "click 0"}));
    EXPECT_EQ(screen.LookOf(0), ProbeScreen::kPressed);
    // While Enter's button is pressed the arrows do not move the focus.
    screen.OnRightKeyDown(plat::VK_RIGHT, 1, 0);
    EXPECT_EQ(screen.focus, 0);

    Key(plat::VK_RETURN, false);
    EXPECT_EQ(screen.TakeLog(), (std::vector<std::string>{"hover 0"}));
    EXPECT_EQ(screen.focus, 0);
    EXPECT_EQ(screen.keyPressed, 255);
    EXPECT_EQ(screen.LookOf(0), ProbeScreen::kHover);
    Key(plat::VK_RETURN, true);
    EXPECT_EQ(screen.Clicks(), 1) << "a new press clicks again";
}

TEST_F(ScreenInputTest, FocusWalkSkipsDisabledButtonsAndEnds) {
    // A row 0 -> 1 -> 2 -> 3 to the right; the alternates lead on past a disabled one.
    screen.SetNavEntry(0, 0, 0, 0, 1, 0, 0, 0, 1);
    screen.SetNavEntry(1, 1, 1, 0, 2, 1, 1, 0, 2);
    screen.SetNavEntry(2, 2, 2, 1, 3, 2, 2, 1, 3);
    screen.SetNavEntry(3, 3, 3, 2, 0, 3, 3, 2, 0);
    struct Case {
        std::set<int> disabled;
        int start;
        int expected;
    };
    const Case cases[] = {
        {{1}, 0, 2},             // one disabled button is stepped over
        {{1, 2}, 0, 3},          // several in a row
        {{1, 2, 3}, 0, 0},       // everything ahead disabled: back where it started
        {{2}, 255, 1},           // no focus: the default focus (set below to 1)
        {{1, 2, 3, 0}, 0, 255},  // nothing enabled at all: no focus
    };
    screen.SetDefaultFocus(1);
    for (const Case& c : cases) {
        screen.disabled = c.disabled;
        screen.focus = c.start;
        screen.hover = 255;
        screen.MoveFocus(plat::VK_RIGHT);
        EXPECT_EQ(screen.focus, c.expected)
            << "start " << c.start << ", " << c.disabled.size() << " disabled";
    }

    // A walk through alternates that never lead back to the start still ends.
    screen.disabled = {1, 2};
    screen.SetNavEntry(1, 0, 0, 0, 2, 0, 0, 0, 2);
    screen.SetNavEntry(2, 0, 0, 0, 1, 0, 0, 0, 1);
    screen.focus = 0;
    screen.MoveFocus(plat::VK_RIGHT);
    EXPECT_EQ(screen.focus, 255);
}

TEST_F(ScreenInputTest, HoverFollowsTheMouseAndTakesTheKeyboardFocus) {
    screen.SetNavEntry(0, 0, 0, 0, 1, 0, 0, 0, 1);
    screen.focus = 0;
    screen.Update(3000, ProbeScreen::Inside(2));
    EXPECT_EQ(screen.TakeLog(), (std::vector<std::string>{"normal 0", "hover 2 +sound"}));
    EXPECT_EQ(screen.focus, 255);
    EXPECT_EQ(screen.hover, 2);
    auto repaints = host.TakeRepaints();
    ASSERT_EQ(repaints.size(), 1u) << "both looks go out in one repaint";
    EXPECT_TRUE(Equal(repaints[0], plat::RECT{100, 100, 240, 120}));

    // The same point again (a forwarded move) changes nothing.
    screen.OnMouseMove(0, ProbeScreen::Inside(2));
    EXPECT_TRUE(screen.TakeLog().empty());
    EXPECT_TRUE(host.TakeRepaints().empty());

    // An arrow key starts from the hovered button.
    screen.SetNavEntry(2, 2, 2, 1, 3, 2, 2, 1, 3);
    Key(plat::VK_RIGHT, true);
    EXPECT_EQ(screen.focus, 3);
    EXPECT_EQ(screen.hover, 255);
}

TEST_F(ScreenInputTest, EscClicksTheCancelButtonOrPassesNoButton) {
    screen.hover = 1;
    Key(plat::VK_ESCAPE, true);
    EXPECT_EQ(screen.TakeLog(), (std::vector<std::string>{"normal 1", "pressed 255 +sound", "click 255"}));
    Key(plat::VK_ESCAPE, false);

    screen.keyPressed = 3;  // a derived Esc handler stores its cancel button first
    Key(plat::VK_ESCAPE, true);
    EXPECT_EQ(screen.TakeLog(), (std::vector<std::string>{"pressed 3 +sound", "click 3"}));
    EXPECT_EQ(screen.lastClicked, 3);
    screen.OnLButtonDown(0, ProbeScreen::Inside(0));
    EXPECT_EQ(screen.Clicks(), 0) << "the Esc key is still down";
    Key(plat::VK_ESCAPE, false);
    EXPECT_EQ(screen.keyPressed, 255);
    EXPECT_EQ(screen.keyLatch, 0);
}

TEST_F(ScreenInputTest, HitTestReadsTheMaskThroughTheFilter) {
    EXPECT_EQ(screen.HitTest(ProbeScreen::Inside(2)), 2);
    EXPECT_EQ(screen.HitTest(plat::POINT{5, 5}), 255);
    EXPECT_EQ(screen.HitTest(plat::POINT{-1, 110}), 255);
    EXPECT_EQ(screen.HitTest(plat::POINT{640, 110}), 255);
    EXPECT_EQ(screen.HitTest(plat::POINT{110, 480}), 255);
    screen.disabled = {2};
    EXPECT_EQ(screen.HitTest(ProbeScreen::Inside(2)), 255);
    screen.OnLButtonDown(0, ProbeScreen::Inside(2));
    EXPECT_EQ(screen.Clicks(), 0);
}

TEST_F(ScreenInputTest, ActivateForgetsTheMouseAndHeldState) {
    host.leftHeld = 1;
    screen.Update(4000, ProbeScreen::Inside(0));
    screen.keyLatch = 1;
    screen.hover = 255;
    screen.Activate(ProbeScreen::Inside(3));
    EXPECT_EQ(screen.leftHeld, 0);
    EXPECT_EQ(screen.keyLatch, 0);
    EXPECT_EQ(screen.hover, 3) << "the mouse is seen anew where it is";
}

}  // namespace
