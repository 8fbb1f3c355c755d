// The demo's own option page on the system settings sheet: command 32775 opens the
// sheet with the page the demo defined before its title, a scripted player moves
// the text-speed slider, ticks the demo's check box and presses OK (or Cancel), and
// the settings, the script variables, the option table and the frames show it. The
// next play takes the player's settings back from the save file.
#include <gtest/gtest.h>

#include <vector>

#include "SystemSheetFixture.h"
#include "dialogs/OptionPage.h"
#include "dialogs/PPProp.h"
#include "dialogs/SetPage.h"
#include "game/GameApp.h"
#include "game/GameWnd.h"
#include "io/SystemDataFile.h"
#include "platform/Sjis.h"
#include "platform/ui/PropertySheet.h"
#include "platform/ui/ScriptedDriver.h"
#include "platform/ui/Toolkit.h"

namespace {

using namespace e2e;
namespace ui = plat::ui;
using Target = ui::ScriptedDriver::Target;

// The demo's page (demo/scenario/OPTPAGE.tls): v80 the colour, v81 and v82 the
// shooting-star slider's box and value, v83 the bonus box.
constexpr int kColour = 80, kStarsOn = 81, kStars = 82, kBonus = 83;

class OptionPagesGameTest : public SystemSheetFixture {
protected:
    static int32_t Stored(int group, int item) {
        return theSystemData.block.optionValues[optpage::OptionIndex(0, group, item)];
    }
};

TEST_F(OptionPagesGameTest, TheDemosPageIsSetAndOkWritesTheVariables) {
    ASSERT_EQ(theApp.messageSpeed, 64);
    EXPECT_EQ(H().Variable(kStars), 5);
    EXPECT_EQ(Stored(1, 1), 0) << "defined with its variable's value";
    const std::vector<uint32_t> before = H().Frame();

    ui::ScriptedDriver driver;
    std::vector<std::string> titles;
    plat::POINT bonusAt{-1, -1};
    std::vector<uint32_t> during;
    bool bonusOffAtFirst = false;
    driver.DragSlider(Target::Id(CPPProp::kSpeedSlider), 1)
        .SelectPage(plat::Sjis("おまけ"))
        .Do([&](ui::Dialog& d) {
            auto& sheet = static_cast<ui::PropertySheet&>(d);
            for (int i = 0; i < sheet.GetPageCount(); ++i) titles.push_back(sheet.GetPage(i)->Title());
            ui::Panel* panel = nullptr;
            ui::Control* bonus =
                ui::ScriptedDriver::FindControl(d, Target::Text(plat::Sjis("おまけ")), &panel);
            ASSERT_NE(bonus, nullptr);
            bonusOffAtFirst = !bonus->IsChecked();
            const plat::RECT r = panel->ScreenRect(*bonus);
            bonusAt = {r.left + 4, r.top + r.Height() / 2};
            during = plat::headless::LastFrame();
        })
        .Click(Target::Text(plat::Sjis("おまけ")))
        .Click(Target::Id(plat::IDOK));
    RunSheet(driver);

    ASSERT_EQ(titles.size(), 2u) << "the settings page and the demo's one page";
    EXPECT_EQ(titles[1], plat::Sjis("おまけ"));
    EXPECT_TRUE(bonusOffAtFirst);
    EXPECT_EQ(theApp.messageSpeed, 85);
    EXPECT_EQ(H().Variable(kBonus), 1);
    EXPECT_EQ(H().Variable(kColour), 0);  // white was chosen and stays so
    EXPECT_EQ(H().Variable(kStarsOn), 1);
    EXPECT_EQ(H().Variable(kStars), 5) << "a slider left alone keeps its value";
    EXPECT_EQ(Stored(0, 0), 0);
    EXPECT_EQ(Stored(0, 1), -1);
    EXPECT_EQ(Stored(0, 2), -1);
    EXPECT_EQ(Stored(1, 0), optpage::PackCheckSlider(1, 5));
    EXPECT_EQ(Stored(1, 1), 1);
    // The page was drawn over the game where its check box is; the picture is back.
    ASSERT_EQ(during.size(), before.size());
    const size_t at = size_t(bonusAt.y) * 640 + size_t(bonusAt.x);
    EXPECT_NE(during[at], before[at]);
    EXPECT_EQ(H().Frame()[at], before[at]);
    EXPECT_TRUE(H().MessageBoxes().empty());

    // The next play defines the page again and takes the ticked box back.
    StartGame();
    PassTitleToTheStory();
    EXPECT_EQ(H().Variable(kBonus), 1);
    EXPECT_EQ(H().Variable(kStarsOn), 1);
}

TEST_F(OptionPagesGameTest, CancelLeavesTheVariablesAndTheTable) {
    ui::ScriptedDriver driver;
    driver.SelectPage(plat::Sjis("おまけ"))
        .Click(Target::Text(plat::Sjis("おまけ")))
        .Click(Target::Text(plat::Sjis("水色")))
        .DragSlider(Target::Id(int(COptionPage::kFirstControlId) + 5), 4)
        .Click(Target::Id(plat::IDCANCEL));
    RunSheet(driver);
    EXPECT_EQ(H().Variable(kBonus), 0);
    EXPECT_EQ(H().Variable(kColour), 0);
    EXPECT_EQ(H().Variable(kStars), 5);
    EXPECT_EQ(Stored(1, 1), 0);
    EXPECT_EQ(Stored(0, 2), 0);  // as the definition stored it
    EXPECT_EQ(theApp.messageSpeed, 64);
}

}  // namespace
