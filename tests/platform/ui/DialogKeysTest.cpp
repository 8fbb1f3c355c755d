// The toolkit's keyboard and layout rules: the focus walk over tab stops and
// groups, Enter and Space on their release, Esc, the slider keys, and dialog units.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../HeadlessFixture.h"
#include "platform/Input.h"
#include "platform/Sjis.h"
#include "platform/Window.h"
#include "platform/WindowSystem.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogUnits.h"
#include "platform/ui/ScriptedDriver.h"

namespace {

namespace ui = plat::ui;
namespace h = plat::headless;
using Target = ui::ScriptedDriver::Target;

enum Id { kCheck = 10, kRadio1, kRadio2, kRadio3, kOff, kSlider };

// A dialog with one control of each kind and the answers OK and Cancel.
class TestDialog : public ui::Dialog {
public:
    TestDialog() : Dialog("t") {
        CenterClient(plat::SIZE{300, 200});
        const uint32_t stop = ui::kTabStop | ui::kGroup;
        Add(ui::Kind::kStatic, -1, "label", {10, 4, 100, 18});
        Add(ui::Kind::kCheckBox, kCheck, "check", {10, 20, 100, 34}, stop | ui::kAutoCheck);
        Add(ui::Kind::kRadio, kRadio1, "r1", {10, 40, 60, 54}, stop | ui::kAutoCheck);
        Add(ui::Kind::kRadio, kRadio2, "r2", {70, 40, 120, 54}, ui::kAutoCheck).SetCheck(true);
        Add(ui::Kind::kRadio, kRadio3, "r3", {130, 40, 180, 54}, ui::kAutoCheck);
        Add(ui::Kind::kCheckBox, kOff, "off", {10, 60, 100, 74}, stop | ui::kAutoCheck).Enable(false);
        ui::Control& s = Add(ui::Kind::kSlider, kSlider, "", {10, 80, 200, 110}, stop);
        s.SetRange(0, 100);
        s.SetPageSize(10);
        s.SetPos(50);
        Add(ui::Kind::kPushButton, plat::IDOK, "OK", {100, 160, 180, 184}, stop | ui::kDefault);
        Add(ui::Kind::kPushButton, plat::IDCANCEL, "Cancel", {190, 160, 270, 184}, ui::kTabStop);
    }
    std::vector<int> clicks;
    void OnClicked(ui::Control& c) override {
        clicks.push_back(c.Id());
        Dialog::OnClicked(c);
    }
    int FocusId() const { return GetFocus() ? GetFocus()->Id() : 0; }
};

class DialogKeysTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        ASSERT_TRUE(w.Create("t", 0, 0, false));
        w.InvalidateAndUpdate(nullptr);
    }
    void TearDown() override {
        w.DestroyWindow();
        HeadlessTest::TearDown();
    }
    // Delivers scripted input to the window before a dialog opens.
    static void DispatchAll() {
        plat::WindowSystem& ws = plat::WindowSystem::Get();
        ws.PumpBackend(true);
        plat::WindowSystem::Entry e;
        while (ws.Take(&e)) ws.Dispatch(e);
    }
    // Counts the closes instead of going away.
    struct OwnerWindow : plat::Window {
        int closes = 0;
        void OnClose() override { ++closes; }
    } w;
};

TEST_F(DialogKeysTest, TabWalksTheStopsAndArrowsMoveInsideAGroup) {
    TestDialog d;
    std::vector<int> walk;
    for (int i = 0; i < 6; ++i) {
        d.MoveFocus(1);
        walk.push_back(d.FocusId());
    }
    // The radio group is reached at its checked button; the disabled box is skipped.
    EXPECT_EQ(walk, (std::vector<int>{kCheck, kRadio2, kSlider, plat::IDOK, plat::IDCANCEL, kCheck}));
    d.MoveFocus(-1);
    EXPECT_EQ(d.FocusId(), plat::IDCANCEL);

    // Arrows in the radio group move and check, wrapping round.
    d.SetFocus(d.Find(kRadio2));
    d.MoveInGroup(1);
    EXPECT_EQ(d.FocusId(), kRadio3);
    d.MoveInGroup(1);
    EXPECT_EQ(d.FocusId(), kRadio1);
    EXPECT_TRUE(d.Find(kRadio1)->IsChecked());
    EXPECT_FALSE(d.Find(kRadio2)->IsChecked());
    EXPECT_FALSE(d.Find(kRadio3)->IsChecked());
    EXPECT_EQ(d.clicks, (std::vector<int>{kRadio3, kRadio1}));
    d.MoveFocus(1);
    EXPECT_EQ(d.FocusId(), kSlider) << "Tab leaves the group from its checked button";
}

TEST_F(DialogKeysTest, EnterAndSpaceActOnTheirReleaseAndEscCancels) {
    struct Case {
        const char* what;
        std::vector<int> keys;
        int result;
        bool checked;
    } cases[] = {
        {"Enter presses the default button", {plat::VK_RETURN}, plat::IDOK, false},
        {"Enter presses the focused button",
         {plat::VK_TAB, plat::VK_TAB, plat::VK_TAB, plat::VK_TAB, plat::VK_RETURN},
         plat::IDCANCEL,
         false},
        {"Space ticks the focused box, Enter still answers OK",
         {plat::VK_SPACE, plat::VK_RETURN},
         plat::IDOK,
         true},
        {"Esc cancels", {plat::VK_SPACE, plat::VK_ESCAPE}, plat::IDCANCEL, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDialog d;
        d.MoveFocus(1);  // the check box
        ui::ScriptedDriver driver;
        for (int vk : c.keys) driver.Key(vk);
        EXPECT_EQ(d.DoModal(&w), c.result);
        EXPECT_EQ(d.Find(kCheck)->IsChecked(), c.checked);
        EXPECT_EQ(driver.StepsLeft(), 0u);
    }
}

TEST_F(DialogKeysTest, EnterHeldAsTheDialogOpensNeverAnswersIt) {
    h::ScheduleKey(plat::NowMs(), plat::VK_RETURN, true);
    DispatchAll();
    ASSERT_LT(plat::GetKeyState(plat::VK_RETURN), 0);
    TestDialog d;
    ui::ScriptedDriver driver;
    bool stillOpen = false;
    // The held key repeats and is let go: nothing (Shift is only another step).
    // Then a fresh Enter: OK.
    driver
        .Do([](ui::Dialog&) {
            h::ScheduleKey(plat::NowMs(), plat::VK_RETURN, true);
            h::ScheduleKey(plat::NowMs(), plat::VK_RETURN, false);
        })
        .Key(plat::VK_SHIFT)
        .Do([&](ui::Dialog& top) { stillOpen = !top.IsEnded(); })
        .Key(plat::VK_RETURN);
    EXPECT_EQ(d.DoModal(&w), plat::IDOK);
    EXPECT_TRUE(stillOpen);

    // A mouse release between Enter's press and release makes it not count.
    TestDialog again;
    ui::ScriptedDriver second;
    second
        .Do([](ui::Dialog&) {
            h::ScheduleKey(plat::NowMs(), plat::VK_RETURN, true);
            h::ScheduleClick(plat::NowMs(), 0, 5, 5, true);
            h::ScheduleClick(plat::NowMs(), 0, 5, 5, false);
            h::ScheduleKey(plat::NowMs(), plat::VK_RETURN, false);
        })
        .Key(plat::VK_SHIFT);
    EXPECT_EQ(again.DoModal(&w), plat::IDCANCEL) << "nothing answered it: the used-up script cancels";
}

TEST_F(DialogKeysTest, SliderKeysMoveByLineAndPageToTheEnds) {
    TestDialog d;
    d.SetFocus(d.Find(kSlider));
    std::vector<int> seen;
    ui::ScriptedDriver driver;
    for (int vk : {plat::VK_RIGHT, plat::VK_NEXT, plat::VK_UP, plat::VK_PRIOR, plat::VK_END, plat::VK_RIGHT,
                   plat::VK_HOME}) {
        driver.Key(vk).Do([&](ui::Dialog& top) { seen.push_back(top.Find(kSlider)->Pos()); });
    }
    driver.Key(plat::VK_ESCAPE);
    d.DoModal(&w);
    EXPECT_EQ(seen, (std::vector<int>{51, 61, 60, 50, 100, 100, 0}));
}

TEST_F(DialogKeysTest, TheControllerWalksPressesAndCancels) {
    TestDialog d;
    d.SetFocus(d.Find(kCheck));
    ui::ScriptedDriver driver;
    int focusAfterDown = 0, posAfterRight = 0;
    // Each change of the bits is seen by the next turn of the modal loop; a Shift
    // press gives it that turn.
    const auto bits = [&](uint32_t b) {
        driver.Do([b](ui::Dialog&) { h::SetJoystick(true, b); }).Key(plat::VK_SHIFT);
    };
    bits(1u << 4);  // button 1: ticks the focused box
    bits(0);
    bits(1u << 1);  // down: the next stop (the radio group)
    bits(0);
    bits(1u << 1);  // down again: the slider
    driver.Do([&](ui::Dialog& top) { focusAfterDown = top.GetFocus() ? top.GetFocus()->Id() : 0; });
    bits(1u << 3);  // right: the slider moves a line
    driver.Do([&](ui::Dialog& top) { posAfterRight = top.Find(kSlider)->Pos(); });
    bits(0);
    bits(1u << 5);  // button 2: cancel
    EXPECT_EQ(d.DoModal(&w), plat::IDCANCEL);
    EXPECT_TRUE(d.Find(kCheck)->IsChecked());
    EXPECT_EQ(focusAfterDown, kSlider);
    EXPECT_EQ(posAfterRight, 51);
    h::SetJoystick(false, 0);
}

TEST_F(DialogKeysTest, ClosingTheWindowCancelsTheDialogAndTheWindowHearsOfItAfterwards) {
    OwnerWindow& owner = w;
    TestDialog d;
    ui::ScriptedDriver driver;
    int closesWhileUp = -1;
    driver.Do([](ui::Dialog&) { h::ScheduleClose(plat::NowMs()); }).Key(plat::VK_SHIFT).Do([&](ui::Dialog&) {
        closesWhileUp = owner.closes;
    });
    EXPECT_EQ(d.DoModal(&owner), plat::IDCANCEL);
    EXPECT_EQ(owner.closes, 0);
    DispatchAll();
    EXPECT_EQ(owner.closes, 1) << "the close is not lost";
    EXPECT_EQ(closesWhileUp, -1) << "the dialog ended at the close";
}

TEST(DialogUnitsTest, UnitsBecomePixelsRoundingHalvesAwayFromZero) {
    const ui::DialogUnits units;
    struct Case {
        plat::RECT du, px;
    } cases[] = {
        {{0, 0, 4, 8}, {0, 0, 6, 12}},
        {{7, 7, 228, 30}, {11, 11, 342, 45}},
        {{1, 1, 3, 3}, {2, 2, 5, 5}},
        {{-1, -3, 235, 156}, {-2, -5, 353, 234}},
    };
    for (const Case& c : cases) {
        const plat::RECT r = units.Map(c.du);
        EXPECT_EQ(r.left, c.px.left);
        EXPECT_EQ(r.top, c.px.top);
        EXPECT_EQ(r.right, c.px.right);
        EXPECT_EQ(r.bottom, c.px.bottom);
    }
}

}  // namespace
