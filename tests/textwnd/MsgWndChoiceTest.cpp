// Choices of a message window: hover, keys, clicks, the pick written to the
// script, inactive items, the shuffle; the slides on the manual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <utility>

#include "MsgWndFixture.h"
#include "platform/Random.h"
#include "script/VarArray.h"

namespace msgwndtest {
namespace {

constexpr int32_t kVar = 5;

using Corners = std::tuple<int32_t, int32_t, int32_t, int32_t>;
Corners Of(const plat::RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// Three items of a 400 x 200 window at (0, 0), message area at (16, 16):
//   0 at (16, 16)   2 at (166, 16)
//   1 at (16, 46)
class MsgWndChoiceTest : public MsgWndTypingTest {
protected:
    void SetUp() override {
        MsgWndTypingTest::SetUp();
        MakeFrame(400, 200);
        wnd->SetChoiceItem(0, "\x82\xa0", 0, 0, 100, 20);
        wnd->SetChoiceItem(1, "\x82\xa2", 0, 30, 100, 20);
        wnd->SetChoiceItem(2, "\x82\xa4", 150, 0, 100, 20);
        wnd->OpenChoice(3, 0x02);
        host.vm->Variables().Set(kVar, 99);
    }
    void Press(int32_t sx, int32_t sy) {
        wnd->OnLButtonDown(0, sx, sy);
        wnd->OnLButtonUp(0, sx, sy);
    }
    // Enter as the main window sends it: a keyboard press at the centre, the key.
    void Enter() {
        host.keyboardClick = true;
        wnd->OnLButtonDown(0, 320, 240);
        wnd->OnKeyDown(13);
        wnd->OnKeyUp(13);
        wnd->OnLButtonUp(0, 320, 240);
        host.keyboardClick = false;
    }
    std::vector<uint8_t> States() const {
        return {wnd->items[0].state, wnd->items[1].state, wnd->items[2].state};
    }
    int32_t Var() const { return host.vm->GetVariable(kVar); }
    bool AnyInk(const plat::RECT& r) const {
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x)
                if (Inked(x, y)) return true;
        return false;
    }
};

TEST_F(MsgWndChoiceTest, HoverFollowsTheMouseAndAClickWritesThePick) {
    wnd->ChoiceInput(kVar, 0);
    EXPECT_EQ(wnd->choiceInputMode, CMsgWnd::kChoiceMouse);
    wnd->OnMouseMove(0, 20, 50);
    EXPECT_EQ(States(), (std::vector<uint8_t>{0, 1, 0}));
    EXPECT_TRUE(host.captured) << "a hovered item holds the mouse";
    wnd->OnMouseMove(0, 300, 150);
    EXPECT_EQ(States(), (std::vector<uint8_t>{0, 0, 0}));
    EXPECT_FALSE(host.captured);
    // Pressed on one item and released on another picks nothing.
    wnd->OnLButtonDown(0, 20, 50);
    wnd->OnLButtonUp(0, 20, 20);
    EXPECT_EQ(Var(), 99);
    EXPECT_EQ(wnd->chosen, CMsgWnd::kNothingChosen);
    Press(170, 20);
    EXPECT_EQ(Var(), 2);
    EXPECT_EQ(wnd->chosen, 2);
    EXPECT_EQ(wnd->choiceInputMode, CMsgWnd::kChoiceOff) << "a pick ends the input";
    Press(20, 20);
    EXPECT_EQ(Var(), 2) << "nothing more is picked once input is off";
}

TEST_F(MsgWndChoiceTest, ArrowKeysMoveTheHighlightAndEnterPicksIt) {
    wnd->ChoiceInput(kVar, 0);
    Enter();
    EXPECT_EQ(Var(), 99) << "Enter with nothing highlighted picks nothing";
    const std::vector<std::pair<uint32_t, std::vector<uint8_t>>> steps = {
        {40, {1, 0, 0}},  // nothing highlighted: the top-left item
        {40, {0, 1, 0}},  // down
        {40, {1, 0, 0}},  // down from the bottom row wraps to the top
        {38, {0, 1, 0}},  // up from the top row wraps to the lowest row nearest in x
        {38, {1, 0, 0}},  // up
        {39, {0, 0, 1}},  // right
        {39, {1, 0, 0}},  // right from the rightmost wraps to the leftmost
        {37, {0, 0, 1}},  // left wraps the other way
    };
    for (const auto& [key, states] : steps) {
        wnd->OnKeyDown(key);
        EXPECT_EQ(States(), states) << "key " << key;
    }
    Enter();
    EXPECT_EQ(Var(), 2);
    EXPECT_EQ(wnd->choiceInputMode, CMsgWnd::kChoiceOff);
}

TEST_F(MsgWndChoiceTest, InactiveItemsAreNeitherHitNorPickedByKeys) {
    // Item 1 keeps its old rectangle after the reset but is no longer set.
    wnd->ClearChoices();
    wnd->SetChoiceItem(0, "\x82\xa0", 0, 0, 100, 20);
    wnd->SetChoiceItem(2, "\x82\xa4", 150, 0, 100, 20);
    wnd->ChoiceInput(kVar, 0);
    EXPECT_EQ(wnd->ChoiceFromPoint(plat::POINT{20, 50}), 3);
    Press(20, 50);
    EXPECT_EQ(Var(), 99);
    wnd->OnMouseMove(0, 20, 50);
    EXPECT_EQ(States(), (std::vector<uint8_t>{0, 0, 0}));
    wnd->OnKeyDown(40);
    wnd->OnKeyDown(40);
    EXPECT_EQ(wnd->items[1].state, 0);
    // An item past the count is not offered either.
    wnd->OpenChoice(1, 0x02);
    wnd->ChoiceInput(kVar, 0);
    EXPECT_EQ(wnd->NearestChoice(0, 39), 0);
    Press(170, 20);
    EXPECT_EQ(Var(), 99);
    Press(20, 20);
    EXPECT_EQ(Var(), 0);
}

TEST_F(MsgWndChoiceTest, PolledModeKeepsThePickForTheReadAndTheStopDropsIt) {
    wnd->ChoiceInput(kVar, 3);
    EXPECT_EQ(Var(), -2) << "no pick yet";
    wnd->ChoiceInput(kVar, 1);
    host.cursor = plat::POINT{200, 100};
    host.rightHeld = true;
    wnd->ChoiceInput(kVar, 3);
    EXPECT_EQ(Var(), -1) << "the right button over the window cancels";
    host.rightHeld = false;
    Press(20, 50);
    EXPECT_EQ(Var(), -1) << "polled mode writes nothing by itself";
    EXPECT_EQ(wnd->choiceInputMode, CMsgWnd::kChoicePolled);
    wnd->ChoiceInput(kVar, 3);
    EXPECT_EQ(Var(), 1);
    wnd->ChoiceInput(kVar, 2);
    wnd->ChoiceInput(kVar, 3);
    EXPECT_EQ(Var(), -2);
    EXPECT_EQ(wnd->choiceInputMode, CMsgWnd::kChoiceOff);
}

TEST_F(MsgWndChoiceTest, ItemsAreDrawnOnlyWithTheirOptionBitButAreHotEither) {
    const plat::RECT item0{16, 16, 116, 36};
    EXPECT_TRUE(AnyInk(item0));
    wnd->OpenChoice(3, 0);
    EXPECT_FALSE(AnyInk(item0));
    wnd->ChoiceInput(kVar, 0);
    Press(20, 20);
    EXPECT_EQ(Var(), 0);
}

TEST_F(MsgWndChoiceTest, ClosingTheChoiceModeClosesAWindowWithoutText) {
    wnd->ChoiceInput(kVar, 0);
    wnd->CloseChoice();
    EXPECT_EQ(wnd->GetMode(), CMsgWnd::kModeClosed);
    EXPECT_EQ(wnd->frameOpen, 0);
    EXPECT_EQ(wnd->choiceInputMode, CMsgWnd::kChoiceOff);
    // With the text mode open too, the window goes back to text.
    wnd->OpenText();
    wnd->OpenChoice(3, 0x02);
    wnd->CloseChoice();
    EXPECT_EQ(wnd->GetMode(), CMsgWnd::kModeText);
    EXPECT_EQ(wnd->frameOpen, 1);
}

TEST_F(MsgWndChoiceTest, ShuffleMovesEveryActiveItemAndRepeatsForASeed) {
    std::vector<plat::RECT> original;
    std::vector<Corners> before;
    for (int i = 0; i < 3; ++i) {
        original.push_back(wnd->items[size_t(i)].rect);
        before.push_back(Of(original.back()));
    }
    auto shuffled = [&](uint32_t seed) {
        for (int i = 0; i < 3; ++i) wnd->items[size_t(i)].rect = original[size_t(i)];
        plat::SeedRandom(seed);
        wnd->ShuffleChoices();
        std::vector<Corners> after;
        for (int i = 0; i < 3; ++i) after.push_back(Of(wnd->items[size_t(i)].rect));
        return after;
    };
    for (uint32_t seed : {1u, 2u, 12345u}) {
        const std::vector<Corners> after = shuffled(seed);
        for (int i = 0; i < 3; ++i) {
            EXPECT_FALSE(after[size_t(i)] == before[size_t(i)]) << "item " << i << " seed " << seed;
            EXPECT_TRUE(std::count(before.begin(), before.end(), after[size_t(i)]) == 1);
        }
        EXPECT_TRUE(after == shuffled(seed));
    }
    EXPECT_EQ(wnd->items[0].text, "\x82\xa0") << "texts stay with their items";
    // A single active item has nowhere to go.
    wnd->ClearChoices();
    wnd->SetChoiceItem(1, "\x82\xa2", 0, 30, 100, 20);
    const Corners only = Of(wnd->items[1].rect);
    wnd->ShuffleChoices();
    EXPECT_EQ(Of(wnd->items[1].rect), only);
}

TEST_F(MsgWndChoiceTest, AModeZeroInputWithNothingToPickEndsAtOnce) {
    wnd->ClearChoices();
    wnd->ChoiceInput(kVar, 0);
    EXPECT_EQ(wnd->choiceInputMode, CMsgWnd::kChoiceOff);
    EXPECT_EQ(Var(), 99);
}

// ---- slides -----------------------------------------------------------------------

class MsgWndSlideTest : public MsgWndTypingTest {
protected:
    void SetUp() override {
        MsgWndTypingTest::SetUp();
        theSystemData.block.effectSpeed = 0;
        MakeFrame(400, 100);
        wnd->Move(20, 300);
    }
    void Tick(uint32_t ms) {
        clock.Advance(ms);
        wnd->Update();
    }
    bool RunEnabled() const { return host.vm->IsRunEnabled(); }
};

TEST_F(MsgWndSlideTest, OpeningAndClosingSlideOnTheClockWhileTheInterpreterWaits) {
    wnd->OpenTextSliding(200);
    EXPECT_EQ(wnd->y, 480);
    EXPECT_FALSE(RunEnabled());
    EXPECT_EQ(wnd->frameOpen, 1);
    Tick(50);
    EXPECT_EQ(wnd->y, 435);
    Tick(100);
    EXPECT_EQ(wnd->y, 345);
    Tick(50);
    EXPECT_EQ(wnd->y, 300);
    EXPECT_EQ(wnd->sliding, 0);
    EXPECT_TRUE(RunEnabled());
    wnd->OpenTextSliding(200);
    EXPECT_EQ(wnd->sliding, 0) << "an open window does not slide in again";

    wnd->CloseTextSliding(100);
    EXPECT_FALSE(RunEnabled());
    Tick(25);
    EXPECT_EQ(wnd->y, 345);
    EXPECT_EQ(wnd->GetMode(), CMsgWnd::kModeText);
    Tick(75);
    EXPECT_EQ(wnd->GetMode(), CMsgWnd::kModeClosed);
    EXPECT_EQ(wnd->frameOpen, 0);
    EXPECT_EQ(wnd->y, 300) << "back at its home position";
    EXPECT_TRUE(RunEnabled());
    // The union of old and new window is repainted, clipped to the picture.
    ASSERT_FALSE(host.repaints.empty());
    EXPECT_LE(host.repaints.back().bottom, 480);
}

TEST_F(MsgWndSlideTest, HideAndShowSlideAndTheWindowIsShownAfterSlidingIn) {
    wnd->OpenText();
    wnd->SlideShowHide(1);
    EXPECT_EQ(wnd->shown, 0);
    Tick(100);
    EXPECT_EQ(wnd->y, 390);
    // A second hide while the hide runs restarts from here (and stays hidden).
    wnd->SlideShowHide(1);
    EXPECT_EQ(wnd->fromY, 390);
    EXPECT_EQ(wnd->shown, 0);
    Tick(200);
    EXPECT_EQ(wnd->y, 300) << "the hidden window's second hide goes back to where it was";
    wnd->SlideShowHide(1);
    EXPECT_EQ(wnd->shown, 0);
    // Hidden: hide again slides it nowhere new, then a show brings it back.
    wnd->SlideShowHide(0);
    EXPECT_EQ(wnd->shown, 1);
    Tick(200);
    EXPECT_EQ(wnd->y, 300);
    EXPECT_EQ(wnd->shown, 1) << "shown after sliding in";
    EXPECT_EQ(wnd->sliding, 0);
    EXPECT_TRUE(RunEnabled());

    // A proper hide then show.
    wnd->SlideShowHide(1);
    Tick(200);
    EXPECT_EQ(wnd->y, 480);
    EXPECT_EQ(wnd->shown, 0);
    wnd->SlideShowHide(0);
    Tick(100);
    EXPECT_EQ(wnd->y, 390);
    Tick(100);
    EXPECT_EQ(wnd->y, 300);
    EXPECT_EQ(wnd->shown, 1);
}

TEST_F(MsgWndSlideTest, HideAndShowDuringASlideInAreIgnored) {
    wnd->OpenTextSliding(200);
    Tick(100);
    wnd->SlideShowHide(0);
    wnd->SlideShowHide(1);
    EXPECT_EQ(wnd->hideKind, 0);
    EXPECT_EQ(wnd->shown, 1);
    Tick(100);
    EXPECT_EQ(wnd->y, 300);
}

}  // namespace
}  // namespace msgwndtest
