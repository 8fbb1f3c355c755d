// The save and load screens over slots kept in memory: the page they open on, the
// page keys and the wheel wrapping, which rows and tabs live, saving and loading
// with their failures, the "last saved" badge, and how slot lines are cut.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/Sjis.h"
#include "screens/LoadScreen.h"
#include "screens/SaveScreen.h"
#include "screens/SlotScreenFixture.h"

namespace {

using screentest::SlotScreenFixture;
constexpr int kSave = CSysScreenMgr::kSave, kLoad = CSysScreenMgr::kLoad;

// GoogleTest builds a new object for each test, so slots, manager and clock start afresh every
// time. Within one test they carry over, which is why looped cases reset what they opened.
class SlotScreenTest : public ::testing::Test, public SlotScreenFixture {};

TEST_F(SlotScreenTest, BothScreensOpenOnThePageOfTheLastSavedSlot) {
    struct Case {
        std::vector<std::pair<int, uint16_t>> saves;  // slot, hour of the save
        int latest, page;
    };
    // The page is the latest slot divided by ten and the badge row is the remainder. In the last
    // case slot 55 has the newest time but lies past the first fifty slots, so 49 wins: page 4,
    // badge in row 9.
    const Case cases[] = {
        {{}, -1, 0},
        {{{55, 23}, {58, 22}}, -1, 0},  // quick saves only: never the last saved
        {{{9, 10}}, 9, 0},
        {{{10, 10}, {3, 9}}, 10, 1},
        {{{49, 12}, {12, 12}}, 12, 1},  // the same time: the lower slot
        {{{49, 13}, {12, 12}, {55, 23}}, 49, 4},
    };
    for (int id : {kSave, kLoad}) {
        for (const Case& c : cases) {
            // The fake slots decide what is used and what is latest from the times alone, so
            // emptying this map empties every slot.
            Slots().times.clear();
            for (auto [slot, hour] : c.saves) Slots().Put(slot, hour);
            Open(id);
            EXPECT_EQ(Screen(id).LastSavedSlot(), c.latest) << id;
            EXPECT_EQ(Screen(id).Page(), c.page) << id << " latest " << c.latest;
            // All ten rows are checked, so a badge left over from an earlier case fails too. With
            // no last saved slot, no row may show one.
            for (int row = 0; row < 10; ++row)
                EXPECT_EQ(BadgeIn(id, row), c.latest >= 0 && row == c.latest % 10) << id << " row " << row;
            mgr->ResetScreen(id);
            mgr->Tick(now += 20);
        }
    }
}

TEST_F(SlotScreenTest, PageKeysAndTheWheelWrapAroundSixLoadPagesAndFiveSavePages) {
    struct Case {
        int id, pages;
    };
    // No slot is used here, so both screens open on page 0 and the first page up has to wrap.
    for (const Case c : {Case{kLoad, 6}, Case{kSave, 5}}) {
        Open(c.id);
        CSlotScreen& s = Screen(c.id);
        EXPECT_EQ(s.PageCount(), c.pages);
        Key(plat::VK_PRIOR);
        EXPECT_EQ(s.Page(), c.pages - 1) << "page up from the first page";
        Key(plat::VK_NEXT);
        EXPECT_EQ(s.Page(), 0) << "page down from the last page";
        // One notch turns one page, so reaching the last page from page 0 takes five notches on
        // the load screen and four on the save screen.
        for (int i = 1; i < c.pages; ++i) mgr->OnMouseWheel(0, -120, host.cursor);
        EXPECT_EQ(s.Page(), c.pages - 1);
        mgr->OnMouseWheel(0, -120, host.cursor);
        EXPECT_EQ(s.Page(), 0) << "towards the player past the last page";
        mgr->OnMouseWheel(0, 120, host.cursor);
        EXPECT_EQ(s.Page(), c.pages - 1) << "away from the player before the first page";
        // Tabs: the page's own tab is inert, another one turns the page.
        Click(c.id, CSlotScreen::kFirstTab + 1);
        EXPECT_EQ(s.Page(), 1);
        Click(c.id, CSlotScreen::kFirstTab + 1);
        EXPECT_EQ(s.Page(), 1);
        // Click fails if the mask has no such area, so the save screen must still carry the sixth
        // tab's value and ignore it. The page then stays at 1 from the tab click before.
        Click(c.id, CSlotScreen::kSixthTab);
        EXPECT_EQ(s.Page(), c.pages == 6 ? 5 : 1) << "the sixth tab's area of the save screen does nothing";
        mgr->ResetScreen(c.id);
        mgr->Tick(now += 20);
    }
}

TEST_F(SlotScreenTest, TheLoadScreensEmptyRowsCannotBeChosenWhileEverySaveRowCan) {
    Slots().Put(1, 10);
    Slots().Put(4, 11);
    Open(kLoad);
    CSlotScreen& load = Screen(kLoad);
    // Slots 1 and 4 are the used ones, so these rows are empty and a click must not open the
    // panel.
    for (int row : {0, 2, 3}) {
        Click(kLoad, row);
        EXPECT_EQ(load.Mode(), CSlotScreen::kModeList) << row;
    }
    // The arrow keys pass over the empty rows: down from row 1 lands on row 4.
    load.focus = 1;
    Key(plat::VK_DOWN);
    EXPECT_EQ(load.focus, 4);
    Click(kLoad, 1);
    EXPECT_EQ(load.Mode(), CSlotScreen::kModePanel);
    EXPECT_EQ(load.SelectedSlot(), 1);

    // The load screen is still open in its panel, so the save screen opens on top of it and takes
    // the input. Slot 3 is empty, yet its row can be chosen here.
    Open(kSave);
    Click(kSave, 3);
    EXPECT_EQ(Screen(kSave).Mode(), CSlotScreen::kModePanel);
    EXPECT_EQ(Screen(kSave).SelectedSlot(), 3);
}

TEST_F(SlotScreenTest, EscAndTheRightButtonGoBackFromThePanelAndCloseTheList) {
    Slots().Put(2, 10);
    for (int id : {kSave, kLoad}) {
        for (bool esc : {true, false}) {
            Open(id);
            CSlotScreen& s = Screen(id);
            Click(id, 2);
            ASSERT_EQ(s.Mode(), CSlotScreen::kModePanel);
            // Key sends the release as well, so the second Esc counts as a new press and not as a
            // held key.
            auto cancel = [&] {
                if (esc)
                    Key(plat::VK_ESCAPE);
                else
                    mgr->OnRButtonDown(0, host.cursor);
            };
            cancel();
            EXPECT_EQ(s.Mode(), CSlotScreen::kModeList) << id << esc;
            EXPECT_EQ(s.state, CSysScreen::kRunning);
            cancel();
            EXPECT_EQ(s.state, CSysScreen::kClosing) << id << esc;
            Tick();
            EXPECT_FALSE(mgr->IsAnyScreenOpen());
        }
    }
    // Neither way out of the panel may have asked the slots for anything.
    EXPECT_TRUE(Slots().saves.empty());
    EXPECT_TRUE(Slots().loads.empty());
}

TEST_F(SlotScreenTest, ASaveMarksTheSlotAndMovesTheBadgeWithinThePage) {
    Slots().Put(1, 10);
    Slots().Put(14, 9);
    Open(kSave);
    // Slot 14 is on page 1, so opening reads the pictures of used slots on other pages as well as
    // the page shown.
    EXPECT_EQ(Slots().reloads, (std::vector<int>{1, 14})) << "the pictures of the used slots read again";
    Slots().reloads.clear();
    ASSERT_TRUE(BadgeIn(kSave, 1));
    Click(kSave, 3);
    // Click looks the value up in the mask shown now. With the panel open, 0 is its button and no
    // longer row 0.
    Click(kSave, 0);  // the panel's save button
    CSlotScreen& s = Screen(kSave);
    EXPECT_EQ(Slots().saves, std::vector<int>{3});
    EXPECT_EQ(Slots().reloads, std::vector<int>{3});
    EXPECT_EQ(s.Mode(), CSlotScreen::kModeList);
    EXPECT_TRUE(s.IsSlotUsed(3));
    // The fake stamps this save 23:00:01, later than slot 1's 10:00, so the badge has to move.
    EXPECT_EQ(s.LastSavedSlot(), 3);
    EXPECT_TRUE(BadgeIn(kSave, 3));
    EXPECT_FALSE(BadgeIn(kSave, 1));
    EXPECT_EQ(s.state, CSysScreen::kRunning) << "the screen stays open for another save";
    // The next opening follows the new save.
    Click(kSave, CSlotScreen::kFirstTab + 1);
    // Row 5 on page 1 is slot 15, which the load screen later finds again as page 1, row 5.
    Click(kSave, 5);
    Click(kSave, 0);
    EXPECT_EQ(s.LastSavedSlot(), 15);
    EXPECT_TRUE(BadgeIn(kSave, 5));
    Key(plat::VK_ESCAPE);
    Tick();
    Open(kLoad);
    EXPECT_EQ(Screen(kLoad).Page(), 1);
    EXPECT_TRUE(BadgeIn(kLoad, 5));
}

TEST_F(SlotScreenTest, AFailedSaveLeavesTheSlotAndTheBadgeAsTheyWere) {
    Slots().Put(1, 10);
    Slots().failSave = true;
    Open(kSave);
    // Drops the reload of slot 1 made on opening, so that the list shows only what the failed save
    // causes.
    Slots().reloads.clear();
    Click(kSave, 3);
    Click(kSave, 0);
    CSlotScreen& s = Screen(kSave);
    // The fake records the request before it fails, so the slot is listed although nothing was
    // stored.
    EXPECT_EQ(Slots().saves, std::vector<int>{3});
    EXPECT_TRUE(Slots().reloads.empty());
    EXPECT_FALSE(s.IsSlotUsed(3));
    EXPECT_EQ(s.LastSavedSlot(), 1);
    EXPECT_TRUE(BadgeIn(kSave, 1));
    EXPECT_FALSE(BadgeIn(kSave, 3));
    EXPECT_EQ(s.Mode(), CSlotScreen::kModeList);
}

TEST_F(SlotScreenTest, OnlyALoadThatHappenedClosesTheScreenAndCountsAsDone) {
    Slots().Put(52, 10);
    Slots().failLoad = true;
    Open(kLoad);
    auto& load = dynamic_cast<CLoadScreen&>(Screen(kLoad));
    Key(plat::VK_PRIOR);  // page 1 back to the quick saves
    ASSERT_EQ(load.Page(), 5);
    Click(kLoad, 2);
    Click(kLoad, 0);
    EXPECT_EQ(Slots().loads, std::vector<int>{52});
    EXPECT_FALSE(load.IsLoadDone());
    EXPECT_FALSE(mgr->IsLoadDone());
    EXPECT_EQ(load.Mode(), CSlotScreen::kModeList);
    EXPECT_EQ(load.state, CSysScreen::kRunning);

    Slots().failLoad = false;
    // The failed load left the screen on page 5, so row 2 is slot 52 again without another page
    // key.
    Click(kLoad, 2);
    Click(kLoad, 0);
    EXPECT_EQ(Slots().loads, (std::vector<int>{52, 52}));
    EXPECT_TRUE(load.IsLoadDone());
    // This has to be checked before further ticks, because the manager clears the flag when its
    // last screen is popped.
    EXPECT_TRUE(mgr->IsLoadDone());
    EXPECT_EQ(load.state, CSysScreen::kClosing);
    Tick();
    EXPECT_FALSE(mgr->IsAnyScreenOpen());
}

TEST(SlotTextLinesTest, LinesAreCutWhereACharacterEnds) {
    // At most 79 bytes of each text are copied. The 81 characters of the ascii sample are cut to
    // 79, still more than the 78 that three lines of 26 hold.
    auto info = [](const std::string& title, const std::string& excerpt) {
        SaveSlotInfo i;
        std::memcpy(i.title, title.data(), std::min<size_t>(title.size(), 79));
        std::memcpy(i.excerpt, excerpt.data(), std::min<size_t>(excerpt.size(), 79));
        return i;
    };
    const std::string ascii =
        "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ!#$%&()*+,-./:;<=>?";
    // 13 two-byte characters fill a line exactly; after one single byte the
    // thirteenth no longer fits and opens the next line whole.
    const std::string kana = plat::Sjis("あいうえおかきくけこさしすせそ");
    // The first line takes 1 + 12 * 2 = 25 bytes, and the remaining three characters, 6 bytes, go
    // to the next.
    const std::string shifted = "a" + kana;
    struct Case {
        SaveSlotInfo info;
        bool titleFirst;
        std::array<std::string, 3> lines;
    };
    // With titleFirst the title takes the first line even when empty, and what does not fit is
    // dropped, leaving two lines for the excerpt. Without it the title is left out and the excerpt
    // gets all three.
    const Case cases[] = {
        {info("T", ascii), false, {ascii.substr(0, 26), ascii.substr(26, 26), ascii.substr(52, 26)}},
        {info("Title", ascii), true, {"Title", ascii.substr(0, 26), ascii.substr(26, 26)}},
        {info("", ascii), true, {"", ascii.substr(0, 26), ascii.substr(26, 26)}},
        {info("", kana), false, {kana.substr(0, 26), kana.substr(26), ""}},
        {info(shifted, shifted), true, {shifted.substr(0, 25), shifted.substr(0, 25), shifted.substr(25)}},
        {info("", ""), false, {"", "", ""}},
    };
    for (const Case& c : cases) EXPECT_EQ(SlotTextLines(c.info, c.titleFirst), c.lines) << c.info.excerpt;
}

}  // namespace
