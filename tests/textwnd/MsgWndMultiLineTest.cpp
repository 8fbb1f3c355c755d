// The multi-line display of a message window: lines typed side by side after a
// preamble, their waits, clicks and the right edge, the log, and the line numbers
// a window takes.
#include <gtest/gtest.h>

#include "MsgWndFixture.h"

namespace msgwndtest {
namespace {

// Types several numbered lines at once into one window and checks where ink appears, when the
// display waits, and what reaches the log. A test stores its line streams first and then starts a
// preamble whose lines-start code sets them typing; codes after it run when the lines are done. A
// manual clock drives the window through its typing, waiting and idle states, and a click leads
// from waiting back to typing.
constexpr uint8_t kLinesStart = 18, kWait = 2, kEndOfLine = 6;
const std::string kA = "\x82\xa0", kI = "\x82\xa2", kU = "\x82\xa4";

// A 400 x 660 window (room for 31 lines of 20 pixels), font 16, message area at
// (16, 16).
class MsgWndMultiLineTest : public MsgWndTypingTest {
protected:
    void SetUp() override {
        MsgWndTypingTest::SetUp();
        Open(400, 660, 10);
        wnd->SetFontSize(16);
    }
    // Callers pass a temporary builder that is destroyed before Start runs, so the window has to
    // keep its own copy of the bytes.
    void Line(int n, const StreamBuilder& b) {
        wnd->SetMultiLineStream(b.out.data(), int32_t(b.out.size()), n);
    }
    void Start(const StreamBuilder& b) {
        // Held in the fixture so the bytes outlive this call, since codes after the lines-start
        // code are carried out many ticks later.
        preamble = b.out;
        wnd->StartMultiLine(preamble.data(), int32_t(preamble.size()));
    }
    // Ticks every 10 ms until the display waits or ends.
    int RunToWait(int maxTicks = 10000) {
        // The limit of 10000 ticks is 100 seconds of simulated time. A display that never ends
        // then fails the caller's state check instead of hanging the run.
        int ticks = 0;
        while (wnd->state == CMsgWnd::kMultiTyping && ticks < maxTicks) {
            clock.Advance(10);
            wnd->Update();
            ++ticks;
        }
        return ticks;
    }
    int32_t LineY(int n) const { return 16 + 20 * (n - 1) + 2; }
    bool InkAt(int32_t x0, int32_t y0) const {
        // The middle of a character cell: the shadow of the one before spills over.
        for (int32_t y = y0 + 2; y < y0 + 14; ++y)
            for (int32_t x = x0 + 3; x < x0 + 13; ++x)
                if (Inked(x, y)) return true;
        return false;
    }
    std::string AllLogged() const {
        std::string all;
        // The bar after each entry lets a search prove that two texts stand in neighbouring
        // entries. The current entry is included, and counting from 0 assumes the ring has not
        // wrapped.
        for (uint32_t i = 0; i <= wnd->newest; ++i) all += LoggedText(i) + "|";
        return all;
    }
    std::vector<uint8_t> preamble;
};

TEST_F(MsgWndMultiLineTest, OneAndThirtyOneLinesAreTypedAndLineThirtyTwoIsRefused) {
    for (const std::vector<int>& set : {std::vector<int>{1}, std::vector<int>{1, 31}}) {
        SCOPED_TRACE(set.size());
        // Without this, ink left by the first round could satisfy the checks of the second.
        wnd->ClearTextLayer();
        for (int n : set) Line(n, StreamBuilder().Run(kA + kI));
        // This text is used for the refused numbers 32 and 0 alone, so its absence from the log
        // shows that neither was typed.
        Line(32, StreamBuilder().Run(kU));
        Line(0, StreamBuilder().Run(kU));
        Start(StreamBuilder().Code({kLinesStart}));
        RunToWait();
        EXPECT_EQ(wnd->state, CMsgWnd::kIdle) << "the display ended";
        for (int n : set) {
            EXPECT_TRUE(InkAt(16, LineY(n))) << "line " << n;
            EXPECT_TRUE(InkAt(32, LineY(n))) << "line " << n;
        }
    }
    EXPECT_EQ(AllLogged().find(kU), std::string::npos) << AllLogged();
}

TEST_F(MsgWndMultiLineTest, LinesTypeSideBySideOneCharacterEachPerDelay) {
    Line(1, StreamBuilder().Run(kA + kI + kU));
    Line(2, StreamBuilder().Run(kA + kI + kU));
    Start(StreamBuilder().Code({kLinesStart}));
    for (int i = 0; i < 10 && !InkAt(16, LineY(1)); ++i) {
        clock.Advance(10);
        wnd->Update();
    }
    EXPECT_TRUE(InkAt(16, LineY(1)));
    EXPECT_TRUE(InkAt(16, LineY(2)));
    EXPECT_FALSE(InkAt(32, LineY(1)));
    EXPECT_FALSE(InkAt(32, LineY(2)));
    // 5 ms after the first character is too early for the second; after 5 + 5 + 1 = 11 ms both
    // lines have it.
    clock.Advance(5);
    wnd->Update();
    EXPECT_FALSE(InkAt(32, LineY(1))) << "the delay counts milliseconds";
    clock.Advance(5);
    wnd->Update();
    clock.Advance(1);
    wnd->Update();
    EXPECT_TRUE(InkAt(32, LineY(1)));
    EXPECT_TRUE(InkAt(32, LineY(2)));
    RunToWait();
    EXPECT_EQ(wnd->state, CMsgWnd::kIdle);
    // Though typed in step, the lines are logged whole and in line order, not interleaved.
    EXPECT_NE(AllLogged().find(kA + kI + kU + "|" + kA + kI + kU), std::string::npos) << AllLogged();
}

TEST_F(MsgWndMultiLineTest, EndOfLineAndThePreambleWaitForClicks) {
    Line(1, StreamBuilder().Run(kA).Code({kEndOfLine}).Run(kI));
    Start(StreamBuilder().Code({kLinesStart, kWait}));
    RunToWait();
    ASSERT_EQ(wnd->state, CMsgWnd::kMultiWait) << "the line waits at its end";
    EXPECT_EQ(host.cursorOverride, 0);
    EXPECT_TRUE(InkAt(16, LineY(1)));
    Click();
    EXPECT_EQ(wnd->state, CMsgWnd::kMultiTyping);
    RunToWait();
    ASSERT_EQ(wnd->state, CMsgWnd::kMultiWait) << "the preamble's wait after the lines";
    EXPECT_TRUE(InkAt(16, LineY(1))) << "the rest starts again at the line start";
    EXPECT_FALSE(InkAt(32, LineY(1)));
    // Enter is a keyboard click.
    host.keyboardClick = true;
    Click();
    host.keyboardClick = false;
    RunToWait();
    EXPECT_EQ(wnd->state, CMsgWnd::kIdle);
}

TEST_F(MsgWndMultiLineTest, ALineThatReachesTheRightEdgeGoesOnAfterTheClick) {
    // 400 - 16 = 384 pixels: 24 characters of 16 fit, the 25th waits.
    std::string text;
    for (int i = 0; i < 25; ++i) text += kA;
    Line(3, StreamBuilder().Run(text));
    Start(StreamBuilder().Code({kLinesStart}));
    wnd->messageSpeed = 0;
    RunToWait();
    ASSERT_EQ(wnd->state, CMsgWnd::kMultiWait);
    // The 24th character starts at 16 + 16 * 23 = 384 and ends at the window's edge, 400.
    EXPECT_TRUE(InkAt(16 + 16 * 23, LineY(3)));
    Click();
    RunToWait();
    EXPECT_EQ(wnd->state, CMsgWnd::kIdle);
    EXPECT_TRUE(InkAt(16, LineY(3))) << "the 25th on the same line, from its start";
    // Column 2 is blank again, so the 24 earlier characters were cleared before the 25th was
    // drawn.
    EXPECT_FALSE(InkAt(32, LineY(3)));
}

TEST_F(MsgWndMultiLineTest, ACharacterWiderThanTheLineIsDrawnRatherThanWaitingForGood) {
    // At 500 pixels no character fits the 384-pixel line. If each one waited for room, every click
    // would lead to the same wait again, which the limit of 5 clicks catches.
    wnd->SetFontSize(500);
    Line(1, StreamBuilder().Run(kA + kI));
    Start(StreamBuilder().Code({kLinesStart}));
    wnd->messageSpeed = 0;
    int clicks = 0;
    while (wnd->state != CMsgWnd::kIdle && clicks < 5) {
        RunToWait();
        if (wnd->state == CMsgWnd::kMultiWait) Click(), ++clicks;
    }
    EXPECT_EQ(wnd->state, CMsgWnd::kIdle);
    EXPECT_LE(clicks, 2);
}

TEST_F(MsgWndMultiLineTest, StreamsCutShortStillEnd) {
    // A run without its NUL, a name code without its slot, a preamble cut in a face.
    const std::vector<std::vector<uint8_t>> cut = {{0xFF, 0x82, 0xA0}, {4}, {9}, {0xFF, 0x82}};
    // Lines are numbered from 1, hence n + 1. The fourth stream ends on a lead byte without its
    // second byte.
    for (size_t n = 0; n < cut.size(); ++n)
        wnd->SetMultiLineStream(cut[n].data(), int32_t(cut[n].size()), int32_t(n + 1));
    Start(StreamBuilder().Code({kLinesStart, 17, 1}));
    RunToWait();
    EXPECT_EQ(wnd->state, CMsgWnd::kIdle);
    EXPECT_TRUE(InkAt(16, LineY(1)));
}

TEST_F(MsgWndMultiLineTest, AClosedWindowEndsAndAStopLeavesNoLinesBehind) {
    Line(1, StreamBuilder().Run(kA));
    Start(StreamBuilder().Code({kLinesStart}));
    wnd->StopTyping();
    EXPECT_EQ(wnd->state, CMsgWnd::kIdle);
    // The stored streams are dropped with the stop, so a later start cannot type them again.
    for (const CMsgWnd::MultiLine& l : wnd->lines) EXPECT_TRUE(l.bytes.empty());
    wnd->CloseText();
    // No tick follows: starting on a closed window must end at once by itself.
    Start(StreamBuilder().Code({kLinesStart}));
    EXPECT_EQ(wnd->state, CMsgWnd::kIdle);
    EXPECT_EQ(wnd->clickWaitsOn, 1);
}

}  // namespace
}  // namespace msgwndtest
