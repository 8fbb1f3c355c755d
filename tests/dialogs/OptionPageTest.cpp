// A script-defined option page built from its description: the places of its
// controls in dialog units, the slider's mapping between values and positions,
// the check boxes that switch sliders, the radio choice passed on past disabled
// buttons, and what confirming writes (nothing for a page never shown).
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "dialogs/OptionPage.h"
#include "support/FakeOptionVars.h"

namespace {

using Type = COptControl::Type;

// A test describes a page in page, sets the variables in vars, builds the page with Built and
// reads its controls, or clicks, moves and confirms to see what reaches vars and table. The order
// matters: Build takes ticks, choices and slider positions from vars, so the variables must be set
// before Built, and Confirm works on the page built last. Loops over cases free the groups and set
// vars anew each time, while table keeps what earlier cases wrote.
class OptionPageTest : public ::testing::Test {
protected:
    // Filling with -1 lets an entry no page has written be told from a stored 0; an unselected
    // radio button stores -1 too.
    OptionPageTest() : table(720, -1) {}

    CSetGroup& Group(short g, const char* name = "group") {
        if (!page.Group(g)) page.SetGroup(g, name);
        return *page.Group(g);
    }
    // The group owns the control, so the plain pointer returned must not be used after FreeGroups.
    // Layout runs after each item because the places depend on which items share the group.
    CSetControl* Radio(short g, short item, uint16_t variable, bool enabled = true) {
        auto c = std::make_unique<CSetControl>();
        c->InitRadio("radio", item, variable);
        c->enabled = enabled;
        CSetControl* made = Group(g).PutControl(item, std::move(c));
        page.Layout();
        return made;
    }
    CSetControl* Check(short g, short item, uint16_t variable, bool enabled = true) {
        auto c = std::make_unique<CSetControl>();
        c->InitCheckBox("check", item, variable);
        c->enabled = enabled;
        CSetControl* made = Group(g).PutControl(item, std::move(c));
        page.Layout();
        return made;
    }
    // InitSlider takes the maximum before the minimum, the reverse of this helper, and both as
    // unsigned. A limit of -20 is passed as 65516, and the page has to read it as signed again for
    // position 0 to write -20.
    CSetControl* Slider(short g, short item, uint16_t steps, int16_t minimum, int16_t maximum,
                        uint16_t variable, bool hasCheck = false, uint16_t checkVariable = 0,
                        int16_t pageSize = 10) {
        auto c = std::make_unique<CSetControl>();
        c->InitSlider("title", "MAX", "MIN", item, steps, uint16_t(maximum), uint16_t(minimum),
                      uint16_t(pageSize), 0, checkVariable, variable, hasCheck);
        CSetControl* made = Group(g).PutControl(item, std::move(c));
        page.Layout();
        return made;
    }
    // Replaces the page shown before, so references and control pointers from an earlier call must
    // not be used any more. The description number selects which entries of the table confirming
    // writes.
    COptionPage& Built(int description = 0) {
        shown = std::make_unique<COptionPage>(description, &page);
        shown->Build(vars);
        return *shown;
    }
    void Confirm() { shown->WriteBack(vars, table); }

    CSetPage page{"page"};
    test::FakeOptionVars vars;
    std::vector<int32_t> table;
    std::unique_ptr<COptionPage> shown;
};

// Columns are 70 units wide and rows 15 apart: item 3 is column 0 of the second row, so its left
// is 12 and its top 19 + 15 = 34.
TEST_F(OptionPageTest, RadioButtonsLieThreeToARow) {
    for (short i = 0; i < 4; ++i) Radio(0, i, 5);
    const COptionPage& p = Built();
    const DluRect expected[] = {{12, 19, 82, 29}, {82, 19, 152, 29}, {152, 19, 222, 29}, {12, 34, 82, 44}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(p.ControlAt(0, i), nullptr);
        EXPECT_EQ(p.ControlAt(0, i)->rect, expected[i]);
    }
    // The group box comes first, then the buttons, one id each.
    EXPECT_EQ(p.Controls()[0].type, Type::kGroupBox);
    EXPECT_EQ(p.Controls()[0].id, 2001u);
    // Two rows of buttons give the height 12 + 2 * 15 = 42.
    EXPECT_EQ(p.Controls()[0].rect, (DluRect{7, 7, 228, 7 + 42}));
    EXPECT_EQ(p.ControlAt(0, 3)->id, 2005u);
    EXPECT_EQ(p.NextControlId(), 2006u);
}

// The last box in a row reaches to the right edge at 221, and the ones before it are cut back to
// 70 units. Item 1 ends at 152 here because item 2 follows it, but at 221 when it is the last.
TEST_F(OptionPageTest, CheckBoxesShareTheirRowAsTheyJoinIt) {
    Check(0, 0, 5);
    Check(0, 1, 6);
    Check(0, 2, 7);
    Check(0, 3, 8);
    const COptionPage& p = Built();
    EXPECT_EQ(p.ControlAt(0, 0)->rect, (DluRect{12, 19, 82, 29}));
    EXPECT_EQ(p.ControlAt(0, 1)->rect, (DluRect{82, 19, 152, 29}));
    EXPECT_EQ(p.ControlAt(0, 2)->rect, (DluRect{152, 19, 221, 29}));
    EXPECT_EQ(p.ControlAt(0, 3)->rect, (DluRect{12, 34, 221, 44}));  // a new row, alone
}

TEST_F(OptionPageTest, TwoCheckBoxesSplitTheRow) {
    Check(0, 0, 5);
    Check(0, 1, 6);
    const COptionPage& p = Built();
    EXPECT_EQ(p.ControlAt(0, 0)->rect, (DluRect{12, 19, 82, 29}));
    EXPECT_EQ(p.ControlAt(0, 1)->rect, (DluRect{82, 19, 221, 29}));
}

TEST_F(OptionPageTest, GroupsStackWithOneUnitBetweenAndRowsFollowKinds) {
    for (short i = 0; i < 3; ++i) Radio(0, i, 5);  // height 27
    Radio(1, 0, 6);                                // radio, check box, slider, radio
    Check(1, 1, 7);
    Slider(1, 2, 10, 0, 100, 8);
    Radio(1, 3, 9);
    const COptionPage& p = Built();
    EXPECT_EQ(p.Controls()[0].rect, (DluRect{7, 7, 228, 34}));
    // The controls lie one after another in a single array, with a group's box just before its
    // first item, so one step back from item 0 reaches the box.
    const COptControl* box1 = p.ControlAt(1, 0) - 1;
    ASSERT_EQ(box1->type, Type::kGroupBox);
    EXPECT_EQ(box1->rect.top, 35);
    EXPECT_EQ(box1->rect.bottom, 35 + page.Group(1)->height);
    EXPECT_EQ(p.ControlAt(1, 0)->rect.top, 35 + 12);
    EXPECT_EQ(p.ControlAt(1, 1)->rect.top, 35 + 32);                           // after radio buttons +20
    EXPECT_EQ(p.ControlAt(1, 2)->rect, (DluRect{72, 35 + 60, 222, 35 + 80}));  // +20, +8 for the labels
    EXPECT_EQ(p.ControlAt(1, 3)->rect.top, 35 + 90);                           // after a slider +30
    // The slider's labels above its ends, then its title (no check box).
    const COptControl* slider = p.ControlAt(1, 2);
    // A slider is followed by its minimum label, its maximum label and then its title, which the
    // indices 1 to 3 rely on. The two labels halve the slider's 150 units, 75 each.
    EXPECT_EQ(slider[1].rect, (DluRect{72, 35 + 50, 147, 35 + 60}));
    EXPECT_FALSE(slider[1].rightAligned);
    EXPECT_EQ(slider[1].text, "MIN");
    EXPECT_EQ(slider[2].rect, (DluRect{147, 35 + 50, 222, 35 + 60}));
    EXPECT_TRUE(slider[2].rightAligned);
    EXPECT_EQ(slider[3].type, Type::kLabel);
    EXPECT_EQ(slider[3].rect, (DluRect{12, 35 + 60, 72, 35 + 70}));
    EXPECT_EQ(p.SliderCheckAt(1, 2), nullptr);
}

// A case checks the position shown for a variable, moves the slider and checks the value written.
// The step is (maximum - minimum) / steps in whole numbers and the position is (value - minimum) /
// step: for -20 to 80 in 10 steps, 35 gives 55 / 10 = 5.
TEST_F(OptionPageTest, SliderMapsValuesToPositionsAndBack) {
    struct Case {
        const char* what;
        uint16_t steps;
        int16_t minimum, maximum;
        int32_t variable;
        int startsAt, range;
        int confirmAt;
        int32_t writes;
    };
    // The last cases have uneven steps. With steps 0 the range is 1 and the step 50, so 30 shows
    // at 0. For 0 to 5 in 10 steps the division gives 0, but a step of 1 is used and position 7 is
    // held to 5. For 0 to 10 in 3 steps the step is 3: position 2 writes 6, yet the end position 3
    // writes 10 and not 9.
    const Case cases[] = {
        {"tenths start", 10, 0, 100, 35, 3, 10, 4, 40},
        {"the top position writes the maximum", 10, 0, 100, 35, 3, 10, 10, 100},
        {"position 0 writes the minimum", 10, -20, 80, 35, 5, 10, 0, -20},
        {"a value below the minimum starts at 0", 10, 10, 110, -50, 0, 10, 2, 30},
        {"a value above the maximum stops at the end", 4, 0, 40, 999, 4, 4, 1, 10},
        {"no steps: one step over the whole range", 0, 0, 50, 30, 0, 1, 1, 50},
        {"fewer values than steps: held to the maximum", 10, 0, 5, 3, 3, 10, 7, 5},
        {"a step that truncates: the end is still the maximum", 3, 0, 10, 10, 3, 3, 3, 10},
        {"a step that truncates: inner positions by the step", 3, 0, 10, 10, 3, 3, 2, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        page.FreeGroups();
        vars.values.clear();
        vars.values[8] = c.variable;
        Slider(0, 0, c.steps, c.minimum, c.maximum, 8);
        COptionPage& p = Built();
        const COptControl* s = p.ControlAt(0, 0);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->type, Type::kSlider);
        EXPECT_EQ(s->rangeMax, c.range);
        EXPECT_EQ(s->position, c.startsAt);
        p.SetSliderPosition(s->id, c.confirmAt);
        Confirm();
        EXPECT_EQ(vars.values[8], c.writes);
        EXPECT_EQ(table[optpage::OptionIndex(0, 0, 0)], c.writes);
    }
}

// A position is coarser than the value. The value 5 shows at 5 / 2 = 2, and writing that position
// would give 4, so an unmoved slider keeps its variable and only holds it to the limits: 99
// becomes 10 and -3 becomes 0.
TEST_F(OptionPageTest, ASliderLeftAloneKeepsItsValueWithinItsLimits) {
    struct Case {
        int32_t variable;
        int shownAt;
        int32_t writes;
    };
    // Steps of 2 over 0..10.
    for (const Case& c : {Case{5, 2, 5}, Case{10, 5, 10}, Case{99, 5, 10}, Case{-3, 0, 0}}) {
        SCOPED_TRACE(c.variable);
        page.FreeGroups();
        vars.values = {{8, c.variable}, {9, 0}};
        Slider(0, 0, 5, 0, 10, 8, true, 9);  // switched off by its box: it cannot move
        COptionPage& p = Built();
        EXPECT_EQ(p.ControlAt(0, 0)->position, c.shownAt);
        Confirm();
        EXPECT_EQ(vars.values[8], c.writes);
        EXPECT_EQ(table[optpage::OptionIndex(0, 0, 0)], c.writes);
    }
}

// The page size is described in values but kept in positions: 35 / 10 = 3, while 3 / 10 = 0 is
// raised to 1, since a page of 0 positions would not move the slider.
TEST_F(OptionPageTest, SliderPageSizeAndPositionsAreHeldToTheRange) {
    Slider(0, 0, 10, 0, 100, 8, false, 0, 35);  // page size 35 over steps of 10
    Slider(0, 1, 10, 0, 100, 9, false, 0, 3);   // less than one step: 1
    COptionPage& p = Built();
    EXPECT_EQ(p.ControlAt(0, 0)->pageSize, 3);
    EXPECT_EQ(p.ControlAt(0, 1)->pageSize, 1);
    p.SetSliderPosition(p.ControlAt(0, 0)->id, 40);
    EXPECT_EQ(p.ControlAt(0, 0)->position, 10);
    p.SetSliderPosition(p.ControlAt(0, 0)->id, -3);
    EXPECT_EQ(p.ControlAt(0, 0)->position, 0);
}

TEST_F(OptionPageTest, EachCheckSliderSwitchesOnlyItsOwnSlider) {
    vars.values = {{20, 0}, {21, 40}, {30, 1}, {31, 70}};
    Slider(0, 0, 10, 0, 100, 21, true, 20);
    Slider(0, 1, 10, 0, 100, 31, true, 30);
    COptionPage& p = Built();
    const COptControl* boxA = p.SliderCheckAt(0, 0);
    const COptControl* boxB = p.SliderCheckAt(0, 1);
    ASSERT_NE(boxA, nullptr);
    ASSERT_NE(boxB, nullptr);
    EXPECT_EQ(boxA->rect, (DluRect{12, 7 + 20, 62, 7 + 30}));
    EXPECT_EQ(boxA->text, "title");
    EXPECT_FALSE(boxA->checked);
    EXPECT_FALSE(p.ControlAt(0, 0)->enabled);  // its box is not ticked
    EXPECT_TRUE(boxB->checked);
    EXPECT_TRUE(p.ControlAt(0, 1)->enabled);

    // Both sliders are checked after each click, so a box that switched the other item's slider,
    // or the whole group, would be noticed.
    p.Click(boxA->id);
    EXPECT_TRUE(p.ControlAt(0, 0)->enabled);
    EXPECT_TRUE(p.ControlAt(0, 1)->enabled);
    p.Click(boxB->id);
    EXPECT_TRUE(p.ControlAt(0, 0)->enabled);
    EXPECT_FALSE(p.ControlAt(0, 1)->enabled);
    // A switched-off slider does not move.
    p.SetSliderPosition(p.ControlAt(0, 1)->id, 2);
    EXPECT_EQ(p.ControlAt(0, 1)->position, 7);
    EXPECT_TRUE(p.IsModified());

    Confirm();
    EXPECT_EQ(vars.values[20], 1);
    EXPECT_EQ(vars.values[21], 40);
    // A slider with a check box packs both states into one entry, the tick above the low 16 bits
    // and the value in them: 1 * 65536 + 40 = 65576.
    EXPECT_EQ(table[optpage::OptionIndex(0, 0, 0)], 65576);
    EXPECT_EQ(vars.values[30], 0);
    EXPECT_EQ(vars.values[31], 70);
    EXPECT_EQ(table[optpage::OptionIndex(0, 0, 1)], 70);  // check state 0 in the high bits
    EXPECT_FALSE(p.IsModified());
}

// A slider is usable when its description enables it and its box, if it has one, is ticked; the
// box itself follows the description alone. A box variable of 2 does not count as ticked, so it
// leaves the box clear and the slider off.
TEST_F(OptionPageTest, EnabledStatesFollowTheDescriptionAndTheSlidersCheckBox) {
    struct Case {
        bool enabled, hasCheck;
        int32_t checkValue;
        bool sliderEnabled, boxEnabled, boxTicked;
    };
    const Case cases[] = {
        {true, false, 0, true, false, false},  {false, false, 0, false, false, false},
        {true, true, 1, true, true, true},     {true, true, 0, false, true, false},
        {true, true, 2, false, true, false},   {false, true, 1, false, false, true},
        {false, true, 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.enabled << c.hasCheck << c.checkValue);
        page.FreeGroups();
        vars.values = {{20, c.checkValue}};
        // The description may still be changed through the returned pointer here, because the page
        // takes it over only in Built.
        Slider(0, 0, 10, 0, 100, 21, c.hasCheck, 20)->enabled = c.enabled;
        COptionPage& p = Built();
        EXPECT_EQ(p.ControlAt(0, 0)->enabled, c.sliderEnabled);
        const COptControl* box = p.SliderCheckAt(0, 0);
        ASSERT_EQ(box != nullptr, c.hasCheck);
        if (box) {
            EXPECT_EQ(box->enabled, c.boxEnabled);
            EXPECT_EQ(box->checked, c.boxTicked);
        } else {
            EXPECT_EQ(p.ControlAt(0, 0)[3].enabled, c.enabled);  // the title label
        }
    }
}

// One box starts ticked and the other clear, so a click that got through, or a fixed value stored
// for disabled controls, would change at least one of the variables.
TEST_F(OptionPageTest, DisabledControlsKeepTheirVariablesWhenConfirmed) {
    vars.values = {{5, 1}, {6, 0}};
    Check(0, 0, 5, false);
    Check(0, 1, 6, false);
    COptionPage& p = Built();
    EXPECT_TRUE(p.ControlAt(0, 0)->checked);
    p.Click(p.ControlAt(0, 0)->id);  // not clickable
    p.Click(p.ControlAt(0, 1)->id);
    EXPECT_FALSE(p.IsModified());
    Confirm();
    EXPECT_EQ(vars.values[5], 1);
    EXPECT_EQ(vars.values[6], 0);
}

// The variable holds the item number of the choice. If that button is disabled, the search goes
// upwards and round: with only 0 and 3 enabled, choice 1 passes 2 and lands on 3. A number that no
// button has selects none and is not passed on.
TEST_F(OptionPageTest, ADisabledChoicePassesToTheNextEnabledRadioRoundTheGroup) {
    struct Case {
        const char* what;
        std::vector<bool> enabled;  // radio buttons at items 0, 1, ...
        int32_t variable;
        int selected;
    };
    const Case cases[] = {
        {"enabled choice", {true, true, true}, 1, 1},
        {"to the next after it", {false, true, true}, 0, 1},
        {"skipping disabled ones", {true, false, false, true}, 1, 3},
        {"wrapping after the last", {true, true, false}, 2, 0},
        {"none enabled: the choice stays", {false, false}, 1, 1},
        {"no button matches: none selected", {true, true}, 7, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        page.FreeGroups();
        vars.values = {{5, c.variable}};
        for (size_t i = 0; i < c.enabled.size(); ++i) Radio(0, short(i), 5, c.enabled[i]);
        COptionPage& p = Built();
        int selected = -1;
        for (size_t i = 0; i < c.enabled.size(); ++i)
            if (p.ControlAt(0, int(i))->checked) {
                EXPECT_EQ(selected, -1) << "one choice per group";
                selected = int(i);
            }
        EXPECT_EQ(selected, c.selected);
    }
}

// The radio buttons share variable 5, which takes the item number of the selected one, while each
// check box has its own variable for 0 or 1.
TEST_F(OptionPageTest, ConfirmingWritesTheChoiceAndTheTicks) {
    vars.values = {{5, 0}, {6, 1}, {7, 0}};
    for (short i = 0; i < 3; ++i) Radio(0, i, 5);
    Check(1, 0, 6);
    Check(1, 1, 7);
    COptionPage& p = Built(2);
    p.Click(p.ControlAt(0, 2)->id);
    EXPECT_FALSE(p.ControlAt(0, 0)->checked);
    p.Click(p.ControlAt(1, 0)->id);
    p.Click(p.ControlAt(1, 1)->id);
    Confirm();
    EXPECT_EQ(vars.values[5], 2);
    EXPECT_EQ(vars.values[6], 0);
    EXPECT_EQ(vars.values[7], 1);
    // Description 2's entries: the selected radio button stores its item, the others -1.
    EXPECT_EQ(table[optpage::OptionIndex(2, 0, 0)], -1);
    EXPECT_EQ(table[optpage::OptionIndex(2, 0, 1)], -1);
    EXPECT_EQ(table[optpage::OptionIndex(2, 0, 2)], 2);
    EXPECT_EQ(table[optpage::OptionIndex(2, 1, 0)], 0);
    EXPECT_EQ(table[optpage::OptionIndex(2, 1, 1)], 1);
    EXPECT_EQ(table[optpage::OptionIndex(0, 0, 2)], -1);  // another page's entry untouched
}

// The first page is constructed without a call to Build, so it holds nothing read from vars and
// must not write. The whole of vars and table is compared, so that a stray write to another entry
// shows too.
TEST_F(OptionPageTest, APageNeverShownOrCancelledWritesNothing) {
    vars.values = {{5, 1}, {8, 35}};
    Check(0, 0, 5);
    Slider(0, 1, 10, 0, 100, 8);
    COptionPage never(0, &page);
    EXPECT_EQ(never.Title(), "page");
    never.WriteBack(vars, table);
    EXPECT_EQ(vars.values, (std::map<int, int32_t>{{5, 1}, {8, 35}}));
    EXPECT_EQ(table, std::vector<int32_t>(720, -1));

    // Changed, then left without confirming: the variables are as they were and
    // the page shows them again next time.
    COptionPage& p = Built();
    p.Click(p.ControlAt(0, 0)->id);
    p.SetSliderPosition(p.ControlAt(0, 1)->id, 9);
    EXPECT_EQ(vars.values, (std::map<int, int32_t>{{5, 1}, {8, 35}}));
    // This call destroys the page that p refers to, so only the new reference may be used from
    // here on. The new page reads 35 afresh and shows 35 / 10 = 3, not the 9 left behind.
    COptionPage& again = Built();
    EXPECT_TRUE(again.ControlAt(0, 0)->checked);
    EXPECT_EQ(again.ControlAt(0, 1)->position, 3);
}

// A null description is allowed: the page still counts as built, with no controls. The click uses
// 2001, the first id a page gives out, to show that an id without a control is ignored.
TEST_F(OptionPageTest, AMissingDescriptionBuildsAnEmptyPage) {
    COptionPage p(1, nullptr);
    p.Build(vars);
    EXPECT_TRUE(p.IsBuilt());
    EXPECT_TRUE(p.Controls().empty());
    p.Click(2001);
    p.WriteBack(vars, table);
    EXPECT_TRUE(vars.values.empty());
}

}  // namespace
