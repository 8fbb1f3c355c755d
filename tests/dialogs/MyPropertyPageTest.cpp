// The script's option pages on the dialog toolkit, played by the scripted driver in
// the headless backend: the tabs of the defined pages only, the mouse on the demo
// kind of page (a radio group, a slider with its own check box, a check box), what
// OK and Cancel leave in the variables and the option table, and the pixels.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

#include "dialogs/MyPropertyPage.h"
#include "platform/App.h"
#include "platform/Backend.h"
#include "platform/Clock.h"
#include "platform/Sjis.h"
#include "platform/Window.h"
#include "platform/headless/Headless.h"
#include "platform/ui/ScriptedDriver.h"
#include "support/FakeOptionVars.h"
#include "support/SolidWindow.h"

namespace {

namespace ui = plat::ui;
using Target = ui::ScriptedDriver::Target;

constexpr uint32_t kPicture = 0x00102030;

class MyPropertyPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::UseHeadlessBackend();
        plat::headless::Reset();
        clock.emplace(1000);
        ASSERT_TRUE(window.Create("t", 0, 0, false));
        window.InvalidateAndUpdate(nullptr);

        // Description 1: a colour choice, and a slider with its own check box next
        // to a plain check box. Description 3 is a second page; 0, 2 and 4 are not
        // defined.
        pages[1] = std::make_unique<CSetPage>(plat::Sjis("おまけ"));
        pages[1]->SetGroup(0, plat::Sjis("文字の色"));
        const char* colours[] = {"白", "黄", "水色"};
        for (uint16_t i = 0; i < 3; ++i) Put(1, 0, i)->InitRadio(plat::Sjis(colours[i]), i, 80);
        pages[1]->SetGroup(1, plat::Sjis("流れ星"));
        Put(1, 1, 0)->InitSlider(plat::Sjis("流れ星"), plat::Sjis("多い"), plat::Sjis("少ない"), 0, 5, 10, 0,
                                 1, 5, 81, 82, 1);
        Put(1, 1, 1)->InitCheckBox(plat::Sjis("おまけ"), 1, 83);
        pages[3] = std::make_unique<CSetPage>("second");
        vars.values = {{80, 1}, {81, 0}, {82, 6}, {83, 0}};
    }
    void TearDown() override {
        window.DestroyWindow();
        plat::headless::Reset();
        clock.reset();
    }
    CSetControl* Put(int page, short group, short item) {
        CSetControl* c = pages[page]->Group(group)->PutControl(item, std::make_unique<CSetControl>());
        pages[page]->Layout();
        return c;
    }
    int32_t Stored(int page, int group, int item) const {
        return table[optpage::OptionIndex(page, group, item)];
    }

    std::optional<plat::ManualClock> clock;
    test::SolidWindow window{kPicture};
    DialogPages pages;
    test::FakeOptionVars vars;
    std::vector<int32_t> table = std::vector<int32_t>(720, -1);
};

// The ids of description 1's controls, in the order the page makes them.
constexpr int kFirstBox = 2001, kSlider = 2006, kSliderCheck = 2009;

TEST_F(MyPropertyPageTest, TheMouseSetsThePageAndOkWritesIt) {
    CScriptOptionPages option(pages, vars, table);
    ui::PropertySheet sheet(plat::Sjis("プロパティ"));
    option.AddTo(sheet);
    ASSERT_EQ(sheet.GetPageCount(), 2);
    EXPECT_EQ(sheet.GetPage(0), &option.Page(1));
    EXPECT_EQ(sheet.GetPage(1), &option.Page(3));
    EXPECT_EQ(sheet.GetPage(0)->Title(), plat::Sjis("おまけ"));

    CMyPropertyPage& page = option.Page(1);
    ui::ScriptedDriver driver;
    bool sliderOffAtFirst = false, yellowAtFirst = false, sliderOnAfterTick = false, drawn = false;
    int startsAt = -1;
    driver
        .Do([&](ui::Dialog&) {
            ASSERT_EQ(page.State().ControlAt(1, 0)->id, uint32_t(kSlider));
            ASSERT_EQ(page.State().SliderCheckAt(1, 0)->id, uint32_t(kSliderCheck));
            sliderOffAtFirst = !page.Find(kSlider)->IsEnabled();
            startsAt = page.Find(kSlider)->Pos();
            yellowAtFirst = page.FindByText(plat::Sjis("黄"))->IsChecked();
            // The page is drawn over the picture: along the first group box's top
            // edge most pixels are no longer the picture's.
            const plat::RECT box = page.ScreenRect(*page.Find(kFirstBox));
            const auto& frame = plat::headless::LastFrame();
            int changed = 0;
            for (int y = box.top; y < box.top + 12; ++y)
                for (int x = box.left; x < box.right; ++x) changed += frame[size_t(y) * 640 + x] != kPicture;
            drawn = changed > (box.right - box.left);
        })
        .DragSlider(Target::Id(kSlider), 1)  // switched off: it does not move
        .Click(Target::Text(plat::Sjis("水色")))
        .Click(Target::Id(kSliderCheck))
        .Do([&](ui::Dialog&) { sliderOnAfterTick = page.Find(kSlider)->IsEnabled(); })
        .DragSlider(Target::Id(kSlider), 4)
        .Click(Target::Text(plat::Sjis("おまけ")))
        .Click(Target::Id(plat::IDOK));
    EXPECT_EQ(sheet.DoModal(&window), plat::IDOK);
    EXPECT_TRUE(driver.Errors().empty()) << driver.Errors().front();
    EXPECT_TRUE(sliderOffAtFirst);
    EXPECT_EQ(startsAt, 3);  // 6 in steps of 2
    EXPECT_TRUE(yellowAtFirst);
    EXPECT_TRUE(sliderOnAfterTick);
    EXPECT_TRUE(drawn);
    EXPECT_EQ(vars.values, (std::map<int, int32_t>{{80, 2}, {81, 1}, {82, 8}, {83, 1}}));
    EXPECT_EQ(Stored(1, 0, 0), -1);
    EXPECT_EQ(Stored(1, 0, 1), -1);
    EXPECT_EQ(Stored(1, 0, 2), 2);
    EXPECT_EQ(Stored(1, 1, 0), optpage::PackCheckSlider(1, 8));
    EXPECT_EQ(Stored(1, 1, 1), 1);
    // The second page was never shown: nothing of it was made or written.
    EXPECT_FALSE(option.Page(3).IsCreated());
}

TEST_F(MyPropertyPageTest, CancelLeavesTheVariablesAndTheTable) {
    CScriptOptionPages option(pages, vars, table);
    ui::PropertySheet sheet(plat::Sjis("プロパティ"));
    option.AddTo(sheet);
    ui::ScriptedDriver driver;
    bool applyOffered = false;
    driver.Click(Target::Text(plat::Sjis("水色")))
        .Click(Target::Id(kSliderCheck))
        .Click(Target::Text(plat::Sjis("おまけ")))
        .Do([&](ui::Dialog& d) { applyOffered = d.Find(ui::PropertySheet::kApplyId)->IsEnabled(); })
        .Click(Target::Id(plat::IDCANCEL));
    const std::map<int, int32_t> before = vars.values;
    EXPECT_EQ(sheet.DoModal(&window), plat::IDCANCEL);
    EXPECT_TRUE(driver.Errors().empty()) << driver.Errors().front();
    EXPECT_TRUE(applyOffered);
    EXPECT_EQ(vars.values, before);
    EXPECT_EQ(table, std::vector<int32_t>(720, -1));
}

}  // namespace
