// The main window's input: clicks and the area click record, the right and middle
// buttons, Enter as a click, the quick-load key, the skip keys and SetSkip, the
// accelerators, posted keys, and Enter inside a message box.
//
// The paths with hidden message windows are in InputHiddenTest.cpp.
#include "io/SystemDataFile.h"
#include "platform/Input.h"
#include "support/InputFixture.h"

namespace {
constexpr uint16_t kToggleWindows = 2002;
}

class InputTest : public InputGameTest {
protected:
    void SetUp() override {
        InputGameTest::SetUp();
        StartWith(kCountingScenario);
    }
};

TEST_F(InputTest, LeftClicksAreRecordedForTheAreaWaitOnlyInsideThePicture) {
    struct Case {
        int x, y;
        bool recorded;
    } cases[] = {
        {10, 10, true}, {639, 479, true}, {640, 10, false}, {-1, 200, false}, {100, 480, false},  // letterbox
    };
    wnd->areas.areaWaitActive = 1;
    for (const Case& c : cases) {
        wnd->areas.clicked = 0;
        Button(0, c.x, c.y, true);
        EXPECT_EQ(wnd->mouse.leftHeld, 1);
        EXPECT_EQ(wnd->mouse.leftCaptured, 1);  // an area wait captures the press
        Button(0, c.x, c.y, false);
        EXPECT_EQ(wnd->areas.clicked, c.recorded ? 1 : 0) << c.x << "," << c.y;
        if (c.recorded) {
            EXPECT_EQ(wnd->areas.clickByKey, 0);
            EXPECT_EQ(wnd->areas.clickPoint.x, c.x);
            EXPECT_EQ(wnd->areas.clickPoint.y, c.y);
        }
        EXPECT_EQ(wnd->mouse.leftHeld, 0);
        EXPECT_EQ(wnd->mouse.leftCaptured, 0);
        EXPECT_FALSE(wnd->HasCapture());
    }
    // Without anything waiting a click is not captured.
    wnd->areas.areaWaitActive = 0;
    Button(0, 10, 10, true);
    EXPECT_EQ(wnd->mouse.leftCaptured, 0);
    Button(0, 10, 10, false);
}

TEST_F(InputTest, EnterIsAKeyClickThatDoesNotHoldTheButton) {
    wnd->areas.areaWaitActive = 1;
    Key(plat::VK_RETURN, true);
    EXPECT_EQ(wnd->mouse.leftHeld, 0);      // the keyboard's press is no mouse button
    EXPECT_EQ(wnd->mouse.leftCaptured, 1);  // but it is a press
    EXPECT_EQ(wnd->mouse.keyClick, 0);      // only set around the simulated press
    Key(plat::VK_RETURN, false);
    EXPECT_EQ(wnd->areas.clicked, 1);
    EXPECT_EQ(wnd->areas.clickByKey, 1);
    // The release has no point of its own.
    EXPECT_EQ(wnd->areas.clickPoint.x, -1);
    EXPECT_EQ(wnd->areas.clickPoint.y, -1);
    EXPECT_EQ(wnd->mouse.leftCaptured, 0);
}

TEST_F(InputTest, RightClickHidesTheWindowsByDefaultAndOpensTheMenuOnlyWhenTheScriptSaysSo) {
    struct Case {
        uint8_t hidesWindows;
        uint8_t menuAllowed;
        int x;
        int toggles;  // command 2002 posted
    } cases[] = {
        {1, 0, 100, 1},                  // the default: a right click inside the picture hides the windows
        {1, 1, 100, 1}, {1, 1, 700, 0},  // in the letterbox: the menu (no screen opens yet)
        {0, 1, 100, 0},                  // switch cleared: the menu screen instead
        {0, 0, 100, 0},
    };
    for (const Case& c : cases) {
        theApp.rightClickHidesWindows = c.hidesWindows;
        wnd->ui.rightClickMenuAllowed = c.menuAllowed;
        Button(1, c.x, 100, true);
        EXPECT_EQ(wnd->mouse.rightHeld, 1);
        EXPECT_EQ(CountCommand(TakePosted(), kToggleWindows), c.toggles)
            << int(c.hidesWindows) << int(c.menuAllowed) << " x " << c.x;
        Button(1, c.x, 100, false);
        EXPECT_EQ(wnd->mouse.rightHeld, 0);
    }
}

TEST_F(InputTest, RightClickDuringAnAreaWaitIsACancelUnlessSkipping) {
    wnd->areas.areaWaitActive = 1;
    theApp.rightClickHidesWindows = 0;
    for (bool skipping : {false, true}) {
        vm->SetSkip(skipping ? 1 : 0);
        wnd->areas.cancelled = 0;
        Button(1, 50, 60, true);
        EXPECT_EQ(wnd->mouse.rightCaptured, skipping ? 0 : 1);
        Button(1, 50, 60, false);
        EXPECT_EQ(wnd->areas.cancelled, skipping ? 0 : 1);
        EXPECT_EQ(wnd->mouse.rightCaptured, 0);
    }
}

TEST_F(InputTest, MiddleClickAndInputAfterTheEndOfTheScript) {
    Button(2, 10, 10, true);
    EXPECT_EQ(wnd->mouse.middleCaptured, 1);
    EXPECT_TRUE(wnd->HasCapture());
    Button(2, 10, 10, false);
    EXPECT_EQ(wnd->mouse.middleHeld, 0);
    EXPECT_FALSE(wnd->HasCapture());
    // The release is posted as the window toggle and carried out when dispatched.
    EXPECT_EQ(CountCommand(TakePosted(), kToggleWindows), 1);

    // Closing: a release only lets go of the mouse, nothing else happens.
    Button(2, 10, 10, true);
    wnd->lifecycle.closing = 1;
    Button(2, 10, 10, false);
    EXPECT_EQ(wnd->mouse.middleCaptured, 0);
    EXPECT_FALSE(wnd->HasCapture());
    EXPECT_EQ(CountCommand(TakePosted(), kToggleWindows), 0);
    Key(plat::VK_CONTROL, true);
    EXPECT_FALSE(vm->IsKeySkip());
    Key(plat::VK_CONTROL, false);
    wnd->lifecycle.closing = 0;
}

TEST_F(InputTest, CtrlSkipsWhileHeldAndShiftStartsTheReadSkip) {
    Key(plat::VK_CONTROL, true);
    EXPECT_TRUE(vm->IsKeySkip());
    EXPECT_TRUE(vm->IsSkipping(false));
    Key(plat::VK_CONTROL, false);
    EXPECT_FALSE(vm->IsKeySkip());
    EXPECT_FALSE(vm->IsSkipping(false));

    Key(plat::VK_SHIFT, true);
    EXPECT_TRUE(vm->IsShiftSkip());
    Key(plat::VK_SHIFT, false);
    EXPECT_FALSE(vm->IsShiftSkip());
}

TEST_F(InputTest, SetSkipByModeAndSkipState) {
    // The message windows are shown (there are none to hide yet).
    struct Case {
        int mode;
        bool messageSkip, keySkip;  // before
        bool messageSkipAfter, keySkipAfter;
    } cases[] = {
        {0, false, false, true, false},                                  // toggles the message skip on
        {0, true, false, false, false},                                  // and off
        {0, false, true, true, true},   {1, false, false, false, true},  // the Ctrl skip
        {1, true, false, true, true},   {-1, false, true, false, false},
        {-1, true, true, false, false},  // ending the Ctrl skip ends the message skip too
    };
    for (const Case& c : cases) {
        vm->SetKeySkip(0);
        vm->SetSkip(c.messageSkip ? 1 : 0);
        if (c.keySkip) vm->SetKeySkip(1);
        wnd->SetSkip(c.mode);
        EXPECT_EQ(vm->IsSkipping(true), c.messageSkipAfter) << c.mode << c.messageSkip << c.keySkip;
        EXPECT_EQ(vm->IsKeySkip(), c.keySkipAfter) << c.mode << c.messageSkip << c.keySkip;
    }
    // Nothing changes once the window is closing.
    vm->SetKeySkip(0);
    wnd->lifecycle.closing = 1;
    wnd->SetSkip(0);
    wnd->SetSkip(1);
    EXPECT_FALSE(vm->IsSkipping(false));
    wnd->lifecycle.closing = 0;
}

TEST_F(InputTest, QuickLoadKeyNeedsPermissionAQuickSaveAndNoMovie) {
    theSystemData.block.quickWithoutAsking = 1;  // load at once, which closes both permissions
    struct Case {
        uint8_t loadAllowed;
        int usedSlot;  // -1 none
        bool loads;
    } cases[] = {
        {1, 55, true},  {1, 50, true},  {1, 59, true},  {0, 55, false},
        {1, -1, false}, {1, 49, false}, {1, 60, false},
    };
    for (const Case& c : cases) {
        for (SlotDirEntry& entry : theSystemData.directory) entry.offset = 0;
        if (c.usedSlot >= 0) theSystemData.directory[c.usedSlot].offset = CSystemDataFile::kHeaderSize;
        wnd->ui.loadAllowed = c.loadAllowed;
        wnd->ui.saveAllowed = 1;
        Key(plat::VK_F4, true);
        Key(plat::VK_F4, false);
        EXPECT_EQ(wnd->ui.saveAllowed, c.loads ? 0 : 1) << int(c.loadAllowed) << " slot " << c.usedSlot;
        EXPECT_EQ(wnd->ui.loadAllowed, c.loads ? 0 : c.loadAllowed);
    }
    for (SlotDirEntry& entry : theSystemData.directory) entry.offset = 0;
}

TEST_F(InputTest, AcceleratorsTakeTheirKeysBeforeTheHandlers) {
    struct Case {
        int modifier;  // 0 none
        int key;
        bool taken;
    } cases[] = {
        {0, plat::VK_F1, true},
        {plat::VK_MENU, plat::VK_RETURN, true},
        {0, plat::VK_F9, true},
        {0, plat::VK_F10, true},
        {0, plat::VK_F11, true},
        {plat::VK_CONTROL, '2', true},
        {plat::VK_CONTROL, '3', true},
        {plat::VK_CONTROL, '5', true},
        {plat::VK_CONTROL, '6', true},
        {plat::VK_CONTROL, '7', true},
        {plat::VK_CONTROL, '4', false},
        {0, '2', false},
        {0, plat::VK_RETURN, false},
        {0, plat::VK_F3, false},
        {plat::VK_SHIFT, plat::VK_F1, false},
    };
    for (const Case& c : cases) {
        if (c.modifier) Key(c.modifier, true);
        plat::MSG msg;
        msg.window = wnd;
        msg.message = c.modifier == plat::VK_MENU ? plat::WM_SYSKEYDOWN : plat::WM_KEYDOWN;
        msg.wParam = plat::WPARAM(c.key);
        const uint8_t fullScreen = theApp.fullScreen;
        EXPECT_EQ(wnd->PreTranslateMessage(msg), c.taken) << c.modifier << "+" << c.key;
        // Alt+Enter is the window-mode command.
        if (c.key == plat::VK_RETURN && c.modifier == plat::VK_MENU) {
            EXPECT_NE(theApp.fullScreen, fullScreen);
        }
        if (c.modifier) Key(c.modifier, false);
        vm->SetKeySkip(0);
    }
}

TEST_F(InputTest, AltEnterDoesNotClickAndAPostedEnterLeavesTheKeyState) {
    wnd->areas.areaWaitActive = 1;
    const uint8_t fullScreen = theApp.fullScreen;
    Key(plat::VK_MENU, true);
    Key(plat::VK_RETURN, true);
    EXPECT_NE(theApp.fullScreen, fullScreen);
    EXPECT_EQ(wnd->mouse.leftCaptured, 0);  // the key never reached the click
    Key(plat::VK_RETURN, false);
    Key(plat::VK_MENU, false);

    // The joystick's Enter is a posted key: the game sees the key messages, the
    // keyboard's state does not change.
    plat::GetAsyncKeyState(plat::VK_RETURN);
    wnd->PostMessage(plat::WM_KEYDOWN, plat::VK_RETURN);
    DispatchAll();
    EXPECT_EQ(wnd->mouse.leftCaptured, 1);
    EXPECT_GE(plat::GetKeyState(plat::VK_RETURN), 0);
    EXPECT_EQ(plat::GetAsyncKeyState(plat::VK_RETURN), 0);
    wnd->PostMessage(plat::WM_KEYUP, plat::VK_RETURN);
    DispatchAll();
    EXPECT_EQ(wnd->areas.clicked, 1);
    EXPECT_EQ(wnd->areas.clickByKey, 1);
}

TEST_F(InputTest, WheelAwayAndBacklogKeysNeedTheSwitchAndABacklog) {
    // No backlog exists yet, so nothing may open; the wheel towards the player is
    // ignored either way, and nothing else reacts to these keys.
    wnd->ui.backlogAllowed = 1;
    plat::headless::Event wheel;
    wheel.kind = plat::headless::Event::Kind::kWheel;
    wheel.time = clock->Now();
    for (int delta : {120, -120}) {
        wheel.delta = delta;
        plat::headless::Schedule(wheel);
        DispatchAll();
    }
    Key(plat::VK_PRIOR, true);
    Key(plat::VK_PRIOR, false);
    EXPECT_FALSE(wnd->IsScreenActive());
    EXPECT_TRUE(TakePosted().empty());
}

TEST_F(InputTest, EnterAnswersAMessageBoxOnlyWhenPressedInsideIt) {
    plat::headless::SetInteractiveMessageBoxes(true);
    const uint32_t t = clock->Now();
    // Held as the box opens: its release and repeats do not answer; Right moves to
    // No, and a fresh press and release of Enter answers No.
    Key(plat::VK_RETURN, true);
    plat::headless::ScheduleKey(t, plat::VK_RETURN, true);  // auto-repeat
    plat::headless::ScheduleKey(t, plat::VK_RETURN, false);
    plat::headless::ScheduleKey(t, plat::VK_RIGHT, true);
    plat::headless::ScheduleKey(t, plat::VK_RIGHT, false);
    plat::headless::ScheduleKey(t, plat::VK_RETURN, true);
    plat::headless::ScheduleKey(t, plat::VK_RETURN, false);
    EXPECT_EQ(wnd->MessageBoxTitled("q", plat::MB_YESNO), plat::IDNO);

    // Every box starts afresh: a press, a mouse release beside the buttons, then
    // the key's release does not answer; Esc does.
    plat::headless::ScheduleKey(t, plat::VK_RETURN, true);
    plat::headless::ScheduleClick(t, 0, 5, 5, true);
    plat::headless::ScheduleClick(t, 0, 5, 5, false);
    plat::headless::ScheduleKey(t, plat::VK_RETURN, false);
    plat::headless::ScheduleKey(t, plat::VK_ESCAPE, true);
    EXPECT_EQ(wnd->MessageBoxTitled("q", plat::MB_YESNO), plat::IDNO);
    plat::headless::ScheduleKey(t, plat::VK_ESCAPE, false);
    DispatchAll();

    // A plain press and release answers the default button.
    plat::headless::ScheduleKey(t, plat::VK_RETURN, true);
    plat::headless::ScheduleKey(t, plat::VK_RETURN, false);
    EXPECT_EQ(wnd->MessageBoxTitled("q", plat::MB_YESNO), plat::IDYES);
}
