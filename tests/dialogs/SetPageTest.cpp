// The option-page records: group heights by the rows their controls take, the page
// layout that drops every group from the first one that does not fit, replacing a
// control, and texts cut on character boundaries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/SetPage.h"

namespace {

using Kind = CSetControl::Kind;

// Any kind other than slider or radio gives a check box. The labels and slider values are fillers,
// since the height tests depend only on the kind.
std::unique_ptr<CSetControl> MakeControl(Kind kind, uint16_t item) {
    auto c = std::make_unique<CSetControl>();
    if (kind == CSetControl::kSlider)
        c->InitSlider("s", "max", "min", item, 10, 100, 0, 10, 0, 1, 2, 0);
    else if (kind == CSetControl::kRadio)
        c->InitRadio("r", item, 1);
    else
        c->InitCheckBox("c", item, 1);
    return c;
}

// Control i goes into slot i and replaces what was there, while slots past the end of the list
// keep their controls. PutControl's result is ignored, so a list longer than the group's 24 slots
// would lose its tail unnoticed.
void Fill(CSetGroup& group, const std::vector<Kind>& kinds) {
    for (size_t i = 0; i < kinds.size(); ++i) group.PutControl(short(i), MakeControl(kinds[i], uint16_t(i)));
}

TEST(SetGroup, HeightFollowsTheRowsOfItsControls) {
    constexpr Kind R = CSetControl::kRadio, C = CSetControl::kCheckBox, S = CSetControl::kSlider;
    struct Case {
        const char* what;
        std::vector<Kind> kinds;
        int height;
    };
    // An empty group is 17 high. Radio buttons and check boxes sit three to a row, 10 for the
    // first row and 15 for each further one, so seven give 17 + 10 + 15 + 15 = 57. A slider takes
    // 28. Each change of kind starts a new row and adds 10: radio then slider is 17 + 10 + (28 +
    // 10) = 65.
    const Case cases[] = {
        {"empty", {}, 17},
        {"three radio buttons", {R, R, R}, 27},
        {"four", {R, R, R, R}, 42},
        {"six", {R, R, R, R, R, R}, 42},
        {"seven", {R, R, R, R, R, R, R}, 57},
        {"radio then check box", {R, C}, 47},
        {"one slider", {S}, 45},
        {"two sliders", {S, S}, 73},
        {"radio then slider", {R, S}, 65},
        {"slider then radio", {S, R}, 65},
        {"four check boxes", {C, C, C, C}, 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSetGroup group("g");
        Fill(group, c.kinds);
        EXPECT_EQ(group.height, c.height);
    }
}

TEST(SetGroup, EmptyItemsAreSkippedAndFreeingMeasuresAgain) {
    CSetGroup group("g");
    group.PutControl(0, MakeControl(CSetControl::kRadio, 0));
    group.PutControl(9, MakeControl(CSetControl::kRadio, 9));
    group.PutControl(23, MakeControl(CSetControl::kSlider, 23));
    // The radio buttons in slots 0 and 9 share one row of 10 despite the gap between them; the
    // slider adds 28 + 10 for the change of kind.
    EXPECT_EQ(group.height, 17 + 10 + 38);
    group.FreeControl(23);
    EXPECT_EQ(group.height, 17 + 10);
    // Slot 23 is the last one, so 24 is refused with null and the height stays as it was.
    EXPECT_EQ(group.PutControl(24, MakeControl(CSetControl::kRadio, 24)), nullptr);
    group.FreeControl(-1);  // out of range: nothing
    EXPECT_EQ(group.height, 27);
}

TEST(SetPage, OnceAGroupDoesNotFitEveryLaterGroupGoes) {
    CSetPage page("p");
    for (short g = 0; g < 3; ++g) page.SetGroup(g, "g");
    // The heights are set by hand, and Layout must use them as stored: measured again, three empty
    // groups would take 51 and all fit.
    page.groups[0]->height = 100;
    page.groups[1]->height = 70;
    page.groups[2]->height = 20;  // would fit alone
    page.Layout();
    EXPECT_NE(page.Group(0), nullptr);
    EXPECT_EQ(page.Group(1), nullptr);
    EXPECT_EQ(page.Group(2), nullptr);
    EXPECT_EQ(page.totalHeight, 100);
}

TEST(SetPage, ReplacingAControlMeasuresAgainAndMayDropGroups) {
    CSetPage page("p");
    page.SetGroup(0, "a");
    page.SetGroup(1, "b");
    page.SetGroup(3, "c");
    CSetGroup* a = page.Group(0);
    Fill(*a, {CSetControl::kRadio, CSetControl::kRadio, CSetControl::kRadio, CSetControl::kRadio});
    page.Layout();
    // The unused slot 2 neither adds height nor ends the layout, so group 3 is still counted.
    EXPECT_EQ(page.totalHeight, 42 + 17 + 17);

    // Item 3 becomes a slider: the group grows to 27 + 38 = 65.
    a->PutControl(3, MakeControl(CSetControl::kSlider, 3));
    page.Layout();
    EXPECT_EQ(a->Control(3)->kind, CSetControl::kSlider);
    EXPECT_EQ(a->height, 65);
    EXPECT_EQ(page.totalHeight, 65 + 17 + 17);

    // Group 1 gets five sliders (157): it no longer fits, and group 3 goes with it.
    CSetGroup* b = page.Group(1);
    // 17 + 5 * 28 = 157, which after group 0 would bring the page to 222. Group 3 would fit at 65
    // + 17 = 82, but it comes after the group that failed.
    Fill(*b, std::vector<Kind>(5, CSetControl::kSlider));
    EXPECT_EQ(b->height, 157);
    page.Layout();
    EXPECT_NE(page.Group(0), nullptr);
    EXPECT_EQ(page.Group(1), nullptr);
    EXPECT_EQ(page.Group(3), nullptr);
    EXPECT_EQ(page.totalHeight, 65);
}

// Six sliders need 17 + 6 * 28 = 185, too much even for the first group, so the page ends up empty
// with a total of 0.
TEST(SetPage, SixSlidersNeverFitOnePage) {
    CSetPage page("p");
    page.SetGroup(0, "g");
    Fill(*page.Group(0), std::vector<Kind>(6, CSetControl::kSlider));
    page.Layout();
    EXPECT_EQ(page.Group(0), nullptr);
    EXPECT_EQ(page.totalHeight, 0);
}

TEST(SetPageText, TextsAreCutOnCharacterBoundaries) {
    const std::string kanji = "\x88\xA4";  // one two-byte character
    std::string seventeen;
    // That makes 34 bytes. At a limit of 33 the last character would lose its trail byte, so 16
    // characters, 32 bytes, remain; with one plain byte in front, the same 16 fill all 33.
    for (int i = 0; i < 17; ++i) seventeen += kanji;
    struct Case {
        const char* what;
        std::string text;
        size_t max;
        std::string expected;
    };
    const Case cases[] = {
        {"short text kept", "abc", 33, "abc"},
        {"plain bytes cut at the limit", std::string(40, 'x'), 33, std::string(33, 'x')},
        {"a character across the limit goes whole", seventeen, 33, seventeen.substr(0, 32)},
        {"after one plain byte it fits", "a" + seventeen, 33, "a" + seventeen.substr(0, 32)},
        {"half-width kana are one byte", std::string(40, '\xB1'), 32, std::string(32, '\xB1')},
        {"a lead byte without its trail is dropped", "ab\x88", 33, "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(optpage::CutText(c.text, c.max), c.expected);
    }
    // The name is 56 bytes long. A result of 55 would end in half a character.
    std::string longName = std::string(54, 'n') + kanji;
    EXPECT_EQ(CSetGroup(longName).name, std::string(54, 'n'));
    EXPECT_EQ(CSetPage(std::string(40, 't')).title.size(), 33u);
    CSetControl c;
    // The three texts use different letters so that a swap of the maximum and minimum labels would
    // show.
    c.InitSlider(std::string(40, 't'), std::string(40, 'x'), std::string(40, 'n'), 0, 1, 1, 0, 1, 0, 0, 0, 0);
    EXPECT_EQ(c.label.size(), 32u);
    EXPECT_EQ(c.maximumLabel, std::string(32, 'x'));
    EXPECT_EQ(c.minimumLabel, std::string(32, 'n'));
}

}  // namespace
