// The click wait of CLK in a running game: presses that began before the wait,
// Alt+Return and posted keys, the auto-advance timer and its restart, mode 0, the
// skip request of the LOAD and SAVE commands, and the input opcodes' effects on
// the main window.
//
// Here no message window is open, so the auto wait is tested for its formula and
// for an empty page; hidden windows holding the wait and the auto wait of a typed
// page are in ClickWaitHiddenTest.cpp.
#include "game/CursorSet.h"
#include "io/SystemDataFile.h"
#include "platform/Input.h"
#include "support/InputFixture.h"

class ClickWaitTest : public InputGameTest {
protected:
    static constexpr const char* kTwoWaits = " CLK 1, 0\n HS 0, 1\n CLK 1, 0\n HS 0, 2\nend:\n JP end\n";
    // Holds and releases the left button with a pass in between, as a player does.
    void ClickWithPasses() {
        Button(0, 100, 100, true);
        Pass();
        Button(0, 100, 100, false);
        Pass();
    }
    int Reached() { return vm->GetVariable(0); }
};

TEST_F(ClickWaitTest, APressHeldWhenTheWaitBeginsDoesNotEndIt) {
    StartWith(kTwoWaits);
    Button(0, 100, 100, true);
    Pass();  // CLK begins with the button down
    EXPECT_EQ(vm->GetCurrentOp(), CScriptVM::kWaitClick);
    Pass();
    Button(0, 100, 100, false);
    Pass();
    Pass();
    EXPECT_EQ(Reached(), 0);
    wnd->ui.rightClickMenuAllowed = 1;
    wnd->ui.saveAllowed = 1;
    ClickWithPasses();
    EXPECT_EQ(Reached(), 1);
    // The end of a wait takes the menu and quick-save permissions back.
    EXPECT_EQ(wnd->ui.rightClickMenuAllowed, 0);
    EXPECT_EQ(wnd->ui.saveAllowed, 0);
    Pass();
    EXPECT_EQ(vm->GetCurrentOp(), CScriptVM::kWaitClick);  // the second wait
}

TEST_F(ClickWaitTest, AltReturnAndPostedReturnDoNotEndTheWaitButReturnDoes) {
    StartWith(kTwoWaits);
    Pass();
    Pass();  // the button was up: the wait now takes clicks
    Key(plat::VK_MENU, true);
    Key(plat::VK_RETURN, true);
    Pass();
    Key(plat::VK_RETURN, false);
    Key(plat::VK_MENU, false);
    Pass();
    EXPECT_EQ(Reached(), 0);

    wnd->PostMessage(plat::WM_KEYDOWN, plat::VK_RETURN);
    DispatchAll();
    Pass();
    wnd->PostMessage(plat::WM_KEYUP, plat::VK_RETURN);
    DispatchAll();
    Pass();
    EXPECT_EQ(Reached(), 0);

    Key(plat::VK_RETURN, true);
    Pass();
    Key(plat::VK_RETURN, false);
    Pass();
    EXPECT_EQ(Reached(), 1);
}

TEST(AutoWaitDuration, TwentyMillisecondStepsPerTwoCharactersAndSpeed) {
    struct Case {
        int32_t chars;
        uint32_t speed;
        uint32_t ms;
    } cases[] = {
        {40, 3, 1220}, {41, 3, 1220}, {0, 3, 20}, {1, 13, 20}, {2, 13, 280}, {40, 0, 0}, {-8, 3, 20},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CScriptVM::AutoWaitDuration(c.chars, c.speed), c.ms) << c.chars << " x " << c.speed;
}

TEST_F(ClickWaitTest, AutoWaitRunsItsWholeLengthFromTheRelease) {
    StartWith(kTwoWaits);
    vm->SetAutoMode(true);
    theSystemData.block.autoSpeed = 3;  // an empty page: 20 ms
    Button(0, 100, 100, true);
    Pass();
    EXPECT_EQ(vm->GetCurrentOp(), CScriptVM::kWaitAuto);
    Pass(100);  // past the deadline, but the press of before is still down
    EXPECT_EQ(Reached(), 0);
    Button(0, 100, 100, false);
    Pass();  // the release: 20 ms from now
    Pass(19);
    EXPECT_EQ(Reached(), 0);
    Pass(1);
    EXPECT_EQ(Reached(), 1);

    // Speed 0 ends the next wait on the pass after it began.
    theSystemData.block.autoSpeed = 0;
    Pass();
    EXPECT_EQ(vm->GetCurrentOp(), CScriptVM::kWaitAuto);
    Pass();
    Pass();
    EXPECT_EQ(Reached(), 2);
}

TEST_F(ClickWaitTest, TurningAutoModeOffMakesItAClickWait) {
    StartWith(kTwoWaits);
    vm->SetAutoMode(true);
    theSystemData.block.autoSpeed = 13;
    Pass();
    vm->SetAutoMode(false);
    Pass(5000);
    EXPECT_EQ(vm->GetCurrentOp(), CScriptVM::kWaitClick);
    Pass(5000);
    EXPECT_EQ(Reached(), 0);
    ClickWithPasses();
    EXPECT_EQ(Reached(), 1);
}

TEST_F(ClickWaitTest, ModeZeroIgnoresSkipAndAutoWhileModeOneSkips) {
    StartWith(" CLK 0, 0\n HS 0, 1\n CLK 1, 0\n HS 0, 2\nend:\n JP end\n");
    vm->SetSkip(1);
    vm->SetAutoMode(true);
    theSystemData.block.autoSpeed = 0;
    for (int i = 0; i < 5; ++i) Pass(100);
    EXPECT_EQ(vm->GetCurrentOp(), CScriptVM::kWaitClickOnly);
    EXPECT_EQ(Reached(), 0);
    ClickWithPasses();
    EXPECT_EQ(Reached(), 1);
    Pass();  // the second wait ends as it begins: the message skip runs
    Pass();
    EXPECT_EQ(Reached(), 2);
}

TEST_F(ClickWaitTest, ASkipRequestEndsTheWaitOrTheNextOne) {
    StartWith(kTwoWaits);
    vm->RequestSkipClick();  // nothing waits yet: the next CLK ends at once
    Pass();
    Pass();
    Pass();
    EXPECT_EQ(Reached(), 1);
    EXPECT_EQ(vm->GetCurrentOp(), CScriptVM::kWaitClick);
    vm->RequestSkipClick();  // a wait in progress ends now
    Pass();
    EXPECT_EQ(Reached(), 2);
}

TEST_F(ClickWaitTest, InputOpcodesSetTheWindowsAreasClipAndCursorNumbers) {
    StartWith(
        " IH 65, 10, 20, 30, 40, 1, 300, 1, 2, 3\n"
        " IHK 2, 1, -1, 65, 3, 4, 5, 6, 7\n"
        " IMS 5, 6, 100, 200\n"
        " IXY 7, 8\n"
        " CLKEXMCSET 4, 5, 6, 7\n"
        " IC 34\n"  // (34 + 14) mod 46: slot 2, the system cursor -12
        " IGN 10\n"
        " IHKDEF 70\n"
        " HS 0, 1\n"
        " IMS 0, 0, 0, 0\n"
        " IGINIT\n IGRELEASE\n IRCLK\n IROPN\n"
        " HS 1, 99\n HS 2, 99\n"
        " IG 1, 2, 3, 0\n"  // a poll ends at once and writes both variables
        " HS 0, 2\n"
        "end:\n JP end\n");
    for (int i = 0; i < 9; ++i) Pass();
    ASSERT_EQ(Reached(), 1);
    const ClickArea& area = wnd->areas.clickAreas[1];  // 65 AND 63
    EXPECT_EQ(area.left, 10);
    EXPECT_EQ(area.bottom, 40);
    EXPECT_EQ(area.conditionKind, 1);
    EXPECT_EQ(area.number, 300);
    EXPECT_EQ(area.red, 1);
    EXPECT_EQ(area.blue, 3);
    const AreaNavEntry& nav = wnd->areas.areaNav[2];
    EXPECT_EQ(nav.up, 1);
    EXPECT_EQ(nav.down, 255);  // -1 % 64 is -1, kept as a byte
    EXPECT_EQ(nav.left, 1);
    EXPECT_EQ(nav.rightNext, 7);
    EXPECT_EQ(nav.valid, 1);
    EXPECT_EQ(wnd->areas.defaultArea, 6);  // 70 % 64
    ASSERT_NE(wnd->mouse.clipRect, nullptr);
    EXPECT_EQ(wnd->mouse.clipRect->left, 5);
    EXPECT_EQ(wnd->mouse.clipRect->bottom, 200);
    ASSERT_NE(plat::headless::CursorClip(), nullptr);
    plat::POINT cursor;
    plat::GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, 7);
    EXPECT_EQ(cursor.y, 8);
    EXPECT_EQ(vm->GetClickWaitCursor(0), 4);
    EXPECT_EQ(vm->GetClickWaitCursor(3), 7);
    EXPECT_EQ(vm->GetVariable(10), -12);
    for (int i = 0; i < 10; ++i) Pass();
    EXPECT_EQ(Reached(), 2);
    EXPECT_EQ(vm->GetVariable(1), -1);  // the cursor at (7, 8) is over no area
    EXPECT_EQ(vm->GetVariable(2), 0);
    EXPECT_EQ(wnd->mouse.clipRect, nullptr);
    EXPECT_EQ(plat::headless::CursorClip(), nullptr);
}
