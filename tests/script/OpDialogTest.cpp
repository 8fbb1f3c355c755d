// The option-page instructions: pages, groups and controls built from the script,
// their stored values taken into the variables or stored from them, places out of
// range or not defined ignored, and a load applying the stored values to the
// controls the script defined.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "VmFixture.h"
#include "dialogs/SetPage.h"

namespace {

class OpDialogTest : public ::testing::Test {
protected:
    void SetUp() override { ClearOptions(); }
    void TearDown() override { ClearOptions(); }
    static void ClearOptions() {
        std::fill(std::begin(theSystemData.block.optionValues), std::end(theSystemData.block.optionValues),
                  -1);
    }

    void Run(const std::string& body) {
        vmf.AddScenario("START", body + " ED\n");
        ASSERT_NE(vmf.vm->LoadScenario("START"), 0);
        vmf.vm->EndOp();
        vmf.Run();
    }
    int32_t& Stored(int page, int group, int item) {
        return theSystemData.block.optionValues[optpage::OptionIndex(page, group, item)];
    }
    const CSetControl* Control(int page, int group, int item) {
        const CSetPage* p = vmf.vm->GetDialogPages()[page].get();
        const CSetGroup* g = p ? p->Group(group) : nullptr;
        return g ? g->Control(item) : nullptr;
    }
    int Var(int i) { return vmf.vm->GetVariable(i); }

    VmFixture vmf;
};

TEST_F(OpDialogTest, ButtonsTakeTheStoredValueOrStoreTheirVariable) {
    Stored(1, 2, 1) = 2;
    Run(" HS 10, 0x1305\n HS 11, 1\n"
        " TAGSET 1, \"ページ\"\n"
        " FRAMESET 1, 2, \"文字の色\"\n"
        " RBSET 1, 2, 0, 10, \"白\"\n"  // nothing stored: the variable's low byte is
        " RBSET 1, 2, 1, 10, \"黄\"\n"  // stored 2: the variable becomes 2
        " CBSET 1, 2, 3, 11, \"おまけ\"\n");
    EXPECT_EQ(Stored(1, 2, 0), 0x05);
    EXPECT_EQ(Var(10), 2);
    EXPECT_EQ(Stored(1, 2, 3), 1);
    const CSetPage* page = vmf.vm->GetDialogPages()[1].get();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title, "\x83\x79\x81\x5B\x83\x57");  // ページ in CP932
    ASSERT_NE(Control(1, 2, 3), nullptr);
    EXPECT_EQ(Control(1, 2, 1)->kind, CSetControl::kRadio);
    EXPECT_EQ(Control(1, 2, 3)->kind, CSetControl::kCheckBox);
    EXPECT_EQ(Control(1, 2, 3)->variable, 11);
    EXPECT_EQ(page->Group(2)->height, 17 + 10 + 20);
    EXPECT_EQ(page->totalHeight, 47);
}

TEST_F(OpDialogTest, RadioButtonsOfAGroupShareTheFirstOnesVariable) {
    Run(" TAGSET 0, \"p\"\n FRAMESET 0, 0, \"g\"\n"
        " CBSET 0, 0, 0, 30, \"a\"\n CBSET 0, 0, 1, 31, \"b\"\n"
        " RBSET 0, 0, 2, 12, \"x\"\n RBSET 0, 0, 3, 13, \"y\"\n RBSET 0, 0, 4, 14, \"z\"\n");
    EXPECT_EQ(Control(0, 0, 3)->variable, 12);
    EXPECT_EQ(Control(0, 0, 4)->variable, 12);
    // Check boxes keep their own variables.
    EXPECT_EQ(Control(0, 0, 0)->variable, 30);
    EXPECT_EQ(Control(0, 0, 1)->variable, 31);
}

TEST_F(OpDialogTest, SlidersStoreTheirValueOrSplitTheStoredOne) {
    Stored(0, 1, 1) = optpage::PackCheckSlider(1, -5);
    Stored(0, 1, 2) = -300;
    Run(" HS 20, 1\n"
        " TAGSET 0, \"p\"\n FRAMESET 0, 1, \"g\"\n"
        // nothing stored, with a check box: check x 65536 + value
        " SLDRSET 0, 1, 0, 1, \"速さ\", \"遅い\", \"速い\", 10, 0, 100, 40, 10, 20, 21\n"
        // stored with a check box: the value sign-extended, the check state above
        " SLDRSET 0, 1, 1, 1, \"b\", \"-\", \"+\", 10, -50, 50, 0, 10, 22, 23\n"
        // stored without one: the plain value
        " SLDRSET 0, 1, 2, 0, \"c\", \"-\", \"+\", 10, -1000, 1000, 0, 10, 0, 24\n"
        // nothing stored, without one: the plain (negative) value
        " SLDRSET 0, 1, 3, 0, \"d\", \"-\", \"+\", 10, -100, 100, -7, 10, 0, 25\n");
    EXPECT_EQ(Var(21), 40);
    EXPECT_EQ(Stored(0, 1, 0), 65576);
    EXPECT_EQ(Var(23), -5);
    EXPECT_EQ(Var(22), 1);
    EXPECT_EQ(Var(24), -300);
    EXPECT_EQ(Var(25), -7);
    EXPECT_EQ(Stored(0, 1, 3), -7);
    const CSetControl* s = Control(0, 1, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kind, CSetControl::kSlider);
    EXPECT_EQ(s->minimumLabel, "\x92\x78\x82\xA2");  // 遅い: the labels keep their sides
    EXPECT_EQ(s->maximumLabel, "\x91\xAC\x82\xA2");
    EXPECT_EQ(s->minimum, 0);
    EXPECT_EQ(s->maximum, 100);
    EXPECT_EQ(s->steps, 10);
    EXPECT_EQ(s->checkVariable, 20);
    EXPECT_EQ(s->sliderVariable, 21);
    EXPECT_EQ(s->hasCheck, 1u);
    EXPECT_EQ(Control(0, 1, 1)->minimum, -50);
}

TEST_F(OpDialogTest, PlacesOutOfRangeOrNotDefinedAreIgnored) {
    Run(" HS 10, 3\n"
        " TAGSET 5, \"p\"\n"       // no page 5
        " FRAMESET 0, 0, \"g\"\n"  // page 0 not defined yet
        " CBSET 0, 0, 0, 10, \"c\"\n"
        " TAGSET 0, \"p\"\n"
        " CBSET 0, 0, 0, 10, \"c\"\n"  // group 0 not defined yet
        " FRAMESET 0, 6, \"g\"\n"      // no group 6
        " FRAMESET 0, 0, \"g\"\n"
        " CBSET 0, 0, 24, 10, \"c\"\n"  // no item 24
        " SLDRSET 0, 0, 24, 0, \"s\", \"-\", \"+\", 10, 0, 9, 5, 1, 0, 11\n"
        " DISABLE 0, 0, 0\n"  // no control there
        " DISABLE 4, 0, 0\n");
    for (int page = 1; page < 5; ++page) EXPECT_EQ(vmf.vm->GetDialogPages()[page], nullptr);
    const CSetGroup* g = vmf.vm->GetDialogPages()[0]->Group(0);
    ASSERT_NE(g, nullptr);
    for (const auto& c : g->controls) EXPECT_EQ(c, nullptr);
    EXPECT_EQ(Var(10), 3);
    EXPECT_EQ(Var(11), 0);
    for (int i = 0; i < 720; ++i) ASSERT_EQ(theSystemData.block.optionValues[i], -1) << i;
}

TEST_F(OpDialogTest, DefinitionsReplaceAndEnableFlips) {
    Run(" TAGSET 0, \"old\"\n FRAMESET 0, 0, \"g\"\n CBSET 0, 0, 0, 10, \"c\"\n"
        " TAGSET 0, \"new\"\n FRAMESET 0, 0, \"g\"\n"
        " RBSET 0, 0, 1, 10, \"r\"\n RBSET 0, 0, 1, 11, \"r2\"\n DISABLE 0, 0, 1\n"
        " CBSET 0, 0, 2, 12, \"c\"\n DISABLE 0, 0, 2\n ENABLE 0, 0, 2\n");
    EXPECT_EQ(vmf.vm->GetDialogPages()[0]->title, "new");
    EXPECT_EQ(Control(0, 0, 0), nullptr);  // the old page's control went with it
    ASSERT_NE(Control(0, 0, 1), nullptr);
    EXPECT_EQ(Control(0, 0, 1)->variable, 11);
    EXPECT_EQ(Control(0, 0, 1)->label, "r2");
    EXPECT_EQ(Control(0, 0, 1)->enabled, 0u);
    EXPECT_EQ(Control(0, 0, 2)->enabled, 1u);
}

TEST_F(OpDialogTest, AGroupNameIsCutOnACharacterBoundary) {
    // 27 two-byte characters and one more byte fit 55; the 28th character does not.
    std::string name = "a";
    for (int i = 0; i < 30; ++i) name += "星";
    Run(" TAGSET 0, \"p\"\n FRAMESET 0, 0, \"" + name + "\"\n");
    const std::string kept = vmf.vm->GetDialogPages()[0]->Group(0)->name;
    EXPECT_EQ(kept.size(), 55u);
    EXPECT_EQ(kept.substr(0, 3), "a\x90\xAF");
}

TEST_F(OpDialogTest, AControlThatPushesItsGroupOffThePageIsDroppedWithIt) {
    std::string body = " TAGSET 0, \"p\"\n FRAMESET 0, 0, \"a\"\n FRAMESET 0, 1, \"b\"\n";
    for (int i = 0; i < 4; ++i)
        body += " SLDRSET 0, 0, " + std::to_string(i) + ", 0, \"s\", \"-\", \"+\", 4, 0, 8, 1, 1, 0, 40\n";
    // Group 0 is 129 high; a slider makes group 1 45 high: 174 does not fit.
    body += " HS 41, 7\n SLDRSET 0, 1, 0, 0, \"s\", \"-\", \"+\", 4, 0, 8, 1, 1, 0, 41\n";
    body += " CBSET 0, 1, 1, 42, \"c\"\n";  // group 1 is gone: ignored
    Run(body);
    const CSetPage* page = vmf.vm->GetDialogPages()[0].get();
    EXPECT_NE(page->Group(0), nullptr);
    EXPECT_EQ(page->Group(1), nullptr);
    EXPECT_EQ(page->totalHeight, 129);
    EXPECT_EQ(Stored(0, 1, 0), -1);
    EXPECT_EQ(Stored(0, 1, 1), -1);
}

TEST_F(OpDialogTest, ALoadAppliesStoredValuesToTheDefinedControls) {
    Run(" TAGSET 0, \"p\"\n FRAMESET 0, 0, \"g\"\n"
        " RBSET 0, 0, 0, 10, \"a\"\n RBSET 0, 0, 1, 10, \"b\"\n CBSET 0, 0, 2, 11, \"c\"\n"
        " SLDRSET 0, 0, 3, 1, \"s\", \"-\", \"+\", 10, -100, 100, 0, 10, 12, 13\n");
    Stored(0, 0, 0) = -1;
    Stored(0, 0, 1) = 1;
    Stored(0, 0, 2) = 1;
    Stored(0, 0, 3) = optpage::PackCheckSlider(1, -40);
    Stored(0, 1, 0) = 5;  // no control there
    vmf.vm->SetVariable(10, 0);
    vmf.vm->ApplyStoredOptions();
    EXPECT_EQ(Var(10), 1);
    EXPECT_EQ(Var(11), 1);
    EXPECT_EQ(Var(12), 1);
    EXPECT_EQ(Var(13), -40);
}

}  // namespace
