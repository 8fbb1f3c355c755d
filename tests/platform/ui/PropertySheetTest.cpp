// The property sheet on the toolkit: pages made when first shown, OK and Apply
// writing only pages that were shown, Cancel taking back, the scripted driver's
// mouse reaching check boxes, radio buttons and sliders, and the sheet's pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../HeadlessFixture.h"
#include "platform/MessageBox.h"
#include "platform/Sjis.h"
#include "platform/Window.h"
#include "platform/WindowSystem.h"
#include "platform/ui/PropertySheet.h"
#include "platform/ui/ScriptedDriver.h"
#include "platform/ui/Toolkit.h"
#include "support/SolidWindow.h"

namespace {

namespace ui = plat::ui;
namespace h = plat::headless;
using Target = ui::ScriptedDriver::Target;

// Colour the owner window is filled with. Its top byte is 0 like the frame's own pixels, so a
// pixel of the last frame can be compared with it directly.
constexpr uint32_t kPicture = 0x00204060;

// A page with one of each control; it keeps what OK wrote and what it heard.
class TestPage : public ui::PropertyPage {
public:
    explicit TestPage(const char* title) : PropertyPage(plat::Sjis(title), plat::SIZE{187, 94}) {}
    // Clicks and scrolls go into one list in order of arrival, so a test compares the whole
    // sequence and an extra or missing notification shows up.
    std::vector<std::string> heard;
    int written = 0, cancels = 0, inits = 0;
    bool ticked = false;
    // Filled by OnOK alone. The slider's range starts at 0, so -1 marks a page that was never
    // written.
    int radio = 0, slider = -1;

    void OnInitDialog() override {
        ++inits;
        Add(ui::Kind::kGroupBox, -1, plat::Sjis("設定"), MapDialogRect({7, 7, 180, 80}));
        Add(ui::Kind::kCheckBox, 10, plat::Sjis("おまけ"), MapDialogRect({14, 20, 90, 30}),
            ui::kTabStop | ui::kGroup | ui::kAutoCheck);
        // kGroup on the first radio button starts the group, and the second has neither flag, so
        // it belongs to the same one. The first starts checked, so picking 12 has to clear 11 as
        // well.
        Add(ui::Kind::kRadio, 11, plat::Sjis("赤"), MapDialogRect({14, 35, 60, 45}),
            ui::kTabStop | ui::kGroup | ui::kAutoCheck)
            .SetCheck(true);
        Add(ui::Kind::kRadio, 12, plat::Sjis("青"), MapDialogRect({64, 35, 110, 45}), ui::kAutoCheck);
        // kGroup here also ends the radio group before the slider.
        ui::Control& s = Add(ui::Kind::kSlider, 13, "", MapDialogRect({14, 50, 170, 70}),
                             ui::kTabStop | ui::kGroup | ui::kTicks);
        // Four positions, 0 to 3. A drag to 2 therefore lands inside the range, where clamping to
        // an end could not pass for the right answer.
        s.SetRange(0, 3);
        s.SetPageSize(1);
    }
    void OnClicked(ui::Control& c) override {
        heard.push_back("click " + std::to_string(c.Id()));
        // Marking the page modified is what brings Apply to life: it starts greyed, and the second
        // test ticks the box before clicking it.
        SetModified(true);
    }
    void OnScroll(ui::Control& c) override {
        heard.push_back("scroll " + std::to_string(c.Pos()));
        SetModified(true);
    }
    // Runs for Apply as well as for OK, so `written` counts both. Find's results are used
    // unchecked: the controls must already have been added by OnInitDialog, which holds only for a
    // page that was shown.
    void OnOK() override {
        ++written;
        ticked = Find(10)->IsChecked();
        radio = GetCheckedRadioButton(11, 12);
        slider = Find(13)->Pos();
    }
    void OnCancel() override { ++cancels; }
    // Returning false keeps this page active. The sheet asks before changing pages and before
    // accepting OK, so one flag blocks both.
    bool OnKillActive() override { return !holdOn; }
    bool holdOn = false;
};

// Each test gets a painted owner window for the sheet to open over. The window is created after
// the headless platform is set up and destroyed before it is torn down.
class PropertySheetTest : public HeadlessTest {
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
    test::SolidWindow w{kPicture};
};

// The script is queued first and played inside DoModal, so what the lambdas capture must outlive
// that call and results are read only after it returns.
TEST_F(PropertySheetTest, TheMouseSetsControlsAndOkWritesOnlyPagesThatWereShown) {
    TestPage first("一"), second("二");
    ui::PropertySheet sheet(plat::Sjis("プロパティ"));
    sheet.AddPage(&first);
    sheet.AddPage(&second);
    ui::ScriptedDriver driver;
    bool applyGreyedAtFirst = false;
    // Has to come before the first click, because a click on the page marks it modified.
    driver.Do([&](ui::Dialog& d) { applyGreyedAtFirst = !d.Find(ui::PropertySheet::kApplyId)->IsEnabled(); })
        .Click(Target::Text(plat::Sjis("おまけ")))
        .Click(Target::Text(plat::Sjis("青")))
        .DragSlider(Target::Id(13), 2)
        .Click(Target::Id(plat::IDOK));
    EXPECT_EQ(sheet.DoModal(&w), plat::IDOK);
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(driver.Errors().empty()) << driver.Errors().front();
    EXPECT_TRUE(applyGreyedAtFirst);
    // Choosing 12 clears 11 without a click being reported for 11, and the whole drag is heard as
    // a single scroll at its final position.
    EXPECT_EQ(first.heard, (std::vector<std::string>{"click 10", "click 12", "scroll 2"}));
    EXPECT_EQ(first.written, 1);
    EXPECT_TRUE(first.ticked);
    EXPECT_EQ(first.radio, 12);
    EXPECT_EQ(first.slider, 2);
    EXPECT_EQ(second.inits + second.written, 0) << "a page never shown is never made nor written";
    // Pressing and dragging must not leave the mouse captured once the sheet is gone.
    EXPECT_EQ(plat::WindowSystem::Get().Capture(), nullptr);
    // Row 240, column 320 of a frame 640 pixels wide.
    EXPECT_EQ(h::LastFrame()[240 * 640 + 320], kPicture) << "the picture comes back under the sheet";
}

// The first page is shown on opening and the second by SelectPage, so Apply writes two pages. Then
// the second page holds on, which must defeat both the move to the third page and OK. Esc ends the
// sheet after the hold is lifted.
TEST_F(PropertySheetTest, ApplyWritesAndStaysCancelReachesOnlyShownPagesAndAPageMayHoldOn) {
    TestPage first("一"), second("二"), third("三");
    ui::PropertySheet sheet(plat::Sjis("プロパティ"));
    for (TestPage* p : {&first, &second, &third}) sheet.AddPage(p);
    ui::ScriptedDriver driver;
    bool applyGreyedAfter = false;
    // -1 is no page index, so a step that never ran cannot look like a result. The second page is
    // index 1.
    int activeWhileHeld = -1;
    driver.SelectPage(plat::Sjis("二"))
        .Click(Target::Text(plat::Sjis("おまけ")))
        .Click(Target::Id(ui::PropertySheet::kApplyId))
        .Do([&](ui::Dialog& d) { applyGreyedAfter = !d.Find(ui::PropertySheet::kApplyId)->IsEnabled(); })
        .Do([&](ui::Dialog&) { second.holdOn = true; })
        .SelectPage(plat::Sjis("三"))
        .Click(Target::Id(plat::IDOK))
        .Do([&](ui::Dialog& d) { activeWhileHeld = static_cast<ui::PropertySheet&>(d).GetActiveIndex(); })
        .Do([&](ui::Dialog&) { second.holdOn = false; })
        .Key(plat::VK_ESCAPE);
    EXPECT_EQ(sheet.DoModal(&w), plat::IDCANCEL);
    // The refused page change does not count as a driver error.
    EXPECT_TRUE(driver.Errors().empty()) << driver.Errors().front();
    EXPECT_EQ(activeWhileHeld, 1) << "the page that holds on keeps the sheet on it and OK does nothing";
    EXPECT_EQ(first.written, 1) << "Apply writes every page shown so far";
    // Still 1 at the end: the refused OK wrote nothing a second time.
    EXPECT_EQ(second.written, 1);
    EXPECT_TRUE(second.ticked);
    EXPECT_TRUE(applyGreyedAfter);
    EXPECT_EQ(first.cancels + second.cancels, 2);
    EXPECT_EQ(third.inits + third.cancels + third.written, 0) << "never shown: never made, told nothing";
}

// A page whose button asks a question, as the settings page's failed sound test does.
class AskingPage : public TestPage {
public:
    AskingPage() : TestPage("四") {}
    // 0 is neither IDYES nor IDNO, so it means the question was not answered.
    int answer = 0;
    void OnInitDialog() override {
        TestPage::OnInitDialog();
        Add(ui::Kind::kPushButton, 20, "Test", MapDialogRect({120, 20, 170, 34}), ui::kTabStop);
    }
    void OnClicked(ui::Control& c) override {
        // MessageBox returns only after an answer, so the box runs inside the sheet's own click
        // handling. The click is not passed on to TestPage, so it is neither recorded nor marks
        // the page modified.
        if (c.Id() == 20) answer = plat::MessageBox(plat::Sjis("質問"), "t", plat::MB_YESNO);
    }
};

TEST_F(PropertySheetTest, AMessageBoxFromAPageStacksOverTheSheet) {
    // Set before the sheet opens, so that the box comes up as a dialog the script can click.
    h::SetInteractiveMessageBoxes(true);
    AskingPage page;
    ui::PropertySheet sheet(plat::Sjis("プロパティ"));
    sheet.AddPage(&page);
    ui::ScriptedDriver driver;
    plat::RECT sheetBounds, boxBounds;
    std::vector<uint32_t> frame;
    // Each step receives the topmost dialog: the sheet here, the box once button 20 has been
    // clicked.
    driver.Do([&](ui::Dialog& d) { sheetBounds = d.Bounds(); })
        .Click(Target::Id(20))
        .Do([&](ui::Dialog& box) {
            boxBounds = box.Bounds();
            // Copied while the box is up, because the frame is examined only after both dialogs
            // have closed.
            frame = h::LastFrame();
        })
        .Click(Target::Id(plat::IDNO))
        .Click(Target::Id(plat::IDOK));
    EXPECT_EQ(sheet.DoModal(&w), plat::IDOK);
    EXPECT_TRUE(driver.Errors().empty()) << driver.Errors().front();
    EXPECT_EQ(page.answer, plat::IDNO) << "the box took the click meant for it";
    EXPECT_EQ(page.written, 1) << "and the sheet went on afterwards";
    // Stops here if the step never ran, since the checks below index into the frame.
    ASSERT_FALSE(frame.empty());
    // While the box was up the sheet's caption bar was still drawn beside it (its
    // right end, past the caption's text), and the box's own over the sheet.
    const int y = sheetBounds.top + 10;
    // The sampled row must lie above the box. Otherwise the pixel could belong to the box's
    // caption, which has the same colour, and would prove nothing about the sheet.
    ASSERT_LT(y, boxBounds.top);
    EXPECT_EQ(frame[size_t(y) * 640 + size_t(sheetBounds.right - 10)], 0x000080u);
    EXPECT_EQ(frame[size_t(boxBounds.top + 10) * 640 + size_t(boxBounds.right - 10)], 0x000080u);
    // Covers the full width of one caption row, so pixels of the text are checked along with the
    // plain bar.
    for (int x = sheetBounds.left; x < sheetBounds.right; ++x)
        EXPECT_EQ(frame[size_t(sheetBounds.top + 12) * 640 + size_t(x)] >> 24, 0u)
            << "the fourth byte stays 0";
}

}  // namespace
