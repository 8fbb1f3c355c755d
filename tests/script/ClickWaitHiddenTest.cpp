// The click wait of CLK beside an open message window: hidden windows hold every
// kind of wait, and the auto wait takes its length from the characters of the page
// the window really typed.
#include "io/SystemDataFile.h"
#include "platform/Input.h"
#include "support/InputHiddenFixture.h"

namespace {
// A page of 40 counted characters (a full-width one counts two, spaces of
// either width nothing), typed at once, then two waits.
constexpr const char* kFortyCharacters =
    " PM 0, text \"あいうえおかきくけこ　さしすせそたちつ ABCD\"\n"
    " CLK 1, 0\n HS 0, 1\n CLK 1, 0\n HS 0, 2\nend:\n JP end\n";
}  // namespace

class ClickWaitHiddenTest : public MessageWindowGameTest {
protected:
    void SetUp() override {
        MessageWindowGameTest::SetUp();
        StartWithWindow(kFortyCharacters);
        Window0()->messageSpeed = 0;
    }
    bool InClickWait() {
        const int op = vm->GetCurrentOp();
        return op <= CScriptVM::kWaitClick && op >= CScriptVM::kWaitClickOnly;
    }
    void ToggleWithSpace() {
        Key(plat::VK_SPACE, true);
        Key(plat::VK_SPACE, false);
    }
};

TEST_F(ClickWaitHiddenTest, HiddenWindowsHoldTheWaitAgainstClicksSkipAndAuto) {
    ASSERT_TRUE(PassUntil([&] { return InClickWait(); }));
    Pass();
    Pass();  // the wait now takes clicks
    ToggleWithSpace();
    ASSERT_TRUE(Hidden());
    vm->SetSkip(1);
    vm->SetAutoMode(true);
    theSystemData.block.autoSpeed = 0;
    for (int i = 0; i < 20; ++i) Pass(100);
    EXPECT_EQ(Reached(), 0);
    // A click only shows the windows: the wait goes on.
    vm->SetSkip(0);
    vm->SetAutoMode(false);
    Button(0, 100, 100, true);
    Pass();
    Button(0, 100, 100, false);
    EXPECT_FALSE(Hidden());
    for (int i = 0; i < 5; ++i) Pass(10);
    EXPECT_EQ(Reached(), 0);
    EXPECT_EQ(vm->GetCurrentOp(), CScriptVM::kWaitClick);
    // Shown (once the window has slid back in), the skip ends the wait.
    ASSERT_TRUE(PassUntil([&] { return !Window0()->IsSliding(); }));
    vm->SetSkip(1);
    Pass();
    Pass();
    EXPECT_GE(Reached(), 1);
}

TEST_F(ClickWaitHiddenTest, AutoWaitOfAFortyCharacterPageAndItsRestartAfterARelease) {
    vm->SetAutoMode(true);
    theSystemData.block.autoSpeed = 3;
    ASSERT_TRUE(PassUntil([&] { return vm->GetCurrentOp() == CScriptVM::kWaitAuto; }));
    ASSERT_EQ(wnd->GetVram()->WndGetPageCharCount(), 40);
    Pass();  // its first poll finds the button up: the count starts here
    const uint32_t began = clock->Now();
    Pass(1219);
    EXPECT_EQ(Reached(), 0);
    Pass(1);
    EXPECT_EQ(Reached(), 1);
    EXPECT_EQ(clock->Now() - began, 1220u);

    // The second wait begins with the button held: its 1220 ms count from the release.
    Button(0, 100, 100, true);
    Pass();
    ASSERT_EQ(vm->GetCurrentOp(), CScriptVM::kWaitAuto);
    Pass(3000);
    EXPECT_EQ(Reached(), 1);
    Button(0, 100, 100, false);
    Pass();
    Pass(1219);
    EXPECT_EQ(Reached(), 1);
    Pass(1);
    EXPECT_EQ(Reached(), 2);
}
