// Message window 0 played headless through the main loop: a frame picture from the
// encoders, two pages of Japanese text after a character name, clicks from the
// input script and a typed number. The presented frames show the text being typed,
// ink only where text goes, and the typed number drawn as the same characters
// written out would be.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "game/GameWnd.h"
#include "graphics/VramManager.h"
#include "script/ScriptVM.h"
#include "support/GameWndFixture.h"
#include "textwnd/MsgWnd.h"
#include "textwnd/MsgWndSet.h"
#include "tools/picenc/PicEnc.h"

namespace {

// The frame: 600 x 150 at (20, 320), one colour, so every other pixel in it is ink.
constexpr int kFrameX = 20, kFrameY = 320, kFrameW = 600, kFrameH = 150;
constexpr uint32_t kFrameColour = 0x141E5A;

std::string Scenario(const std::string& secondPageNumber) {
    return " VSET 0, 640, 480\n GN 0, 0, 0\n WP 0, 0, \"FRAME.GG1\"\n WS 0, 20, 320, 0, 0, 0\n"
           " CNS 0, 1, \"あかり\"\n HS 10, 42\n WO 0\n"
           " PM 0, text \"{name 1}「ほしがきれいだね。」{wait}{page}\"\n"
           " PM 0, text \"{name 1}「" +
           secondPageNumber +
           "こもみえたよ。」{wait}{page}\"\n"
           " HS 0, 1\n ED\n";
}

struct Ink {
    int count = 0;
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
};

class TextWindowGameTest : public GameFolderTest {
protected:
    void SetUp() override {
        GameFolderTest::SetUp();
        WriteFramePicture(kFrameW, kFrameH, 0x5A, 0x1E, 0x14);
    }
    void TearDown() override {
        harness.reset();
        GameFolderTest::TearDown();
    }
    void Play(const std::string& secondPageNumber) {
        harness.reset();
        WriteScenario("START", Scenario(secondPageNumber).c_str());
        harness = std::make_unique<e2e::GameFixture>(game);
        ASSERT_TRUE(harness->Start());
    }
    static CMsgWnd* Window0() {
        CVramManager* vram = g_pGameWnd ? g_pGameWnd->GetVram() : nullptr;
        auto* set = vram ? dynamic_cast<CMsgWndSet*>(vram->GetMsgWnds()) : nullptr;
        return set ? set->Window(0) : nullptr;
    }
    static bool Waits() { return Window0() && Window0()->GetState() == CMsgWnd::kWaitClick; }
    bool RunUntilWaiting() {
        return harness->RunUntil([] { return Waits(); }, 10000);
    }
    void ClickOn() {
        harness->Click(harness->Elapsed() + 10, 320, 400);
        ASSERT_TRUE(harness->RunUntil([] { return !Waits(); }, 1000));
    }
    Ink InkIn(int x, int y, int w, int h) const {
        Ink ink;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                if (harness->Pixel(i, j) != kFrameColour) {
                    ++ink.count;
                    ink.left = std::min(ink.left, i), ink.right = std::max(ink.right, i);
                    ink.top = std::min(ink.top, j), ink.bottom = std::max(ink.bottom, j);
                }
        return ink;
    }
    Ink FrameInk() const { return InkIn(kFrameX, kFrameY, kFrameW, kFrameH); }
    std::vector<uint32_t> FramePixels() const {
        std::vector<uint32_t> out;
        for (int j = kFrameY; j < kFrameY + kFrameH; ++j)
            for (int i = kFrameX; i < kFrameX + kFrameW; ++i) out.push_back(harness->Pixel(i, j));
        return out;
    }

    std::unique_ptr<e2e::GameFixture> harness;
};

TEST_F(TextWindowGameTest, TwoPagesTypedWithANameAndATypedNumber) {
    Play("{num 10 3 pad}");
    // Early in the first page only the first characters are there.
    ASSERT_TRUE(harness->RunUntil([] { return Window0() && Window0()->pageCharCount >= 10; }, 10000));
    harness->RunUntil(harness->Elapsed() + 20);
    const Ink early = FrameInk();
    ASSERT_TRUE(RunUntilWaiting());
    const Ink page1 = FrameInk();
    EXPECT_GT(early.count, 0);
    EXPECT_GT(page1.count, early.count);
    EXPECT_LT(early.right, page1.right);  // typed from the left
    // Ink lies on one line of text inside the message area, none elsewhere in the
    // frame; the picture around the frame is untouched.
    EXPECT_GE(page1.left, kFrameX + 16);
    EXPECT_GE(page1.top, kFrameY + 16);
    EXPECT_LT(page1.bottom - page1.top, 40);
    EXPECT_EQ(InkIn(kFrameX, page1.bottom + 1, kFrameW, kFrameY + kFrameH - page1.bottom - 1).count, 0);
    EXPECT_EQ(harness->MeanColour(0, 0, 640, kFrameY)[0], 0.0);
    const std::vector<uint32_t> firstPage = FramePixels();

    ClickOn();
    ASSERT_TRUE(RunUntilWaiting());
    EXPECT_NE(FramePixels(), firstPage);  // the page break cleared the first page
    const Ink page2 = FrameInk();
    EXPECT_EQ(page2.left, page1.left);  // the name starts both pages
    const std::vector<uint32_t> typedNumber = FramePixels();

    ClickOn();
    ASSERT_TRUE(harness->RunUntil([&] { return !g_pGameWnd || harness->Vm().IsEndReached(); }, 5000));
    EXPECT_TRUE(harness->MessageBoxes().empty());

    // The same page with the digits written out looks the same.
    Play("０４２");
    ASSERT_TRUE(RunUntilWaiting());
    ClickOn();
    ASSERT_TRUE(RunUntilWaiting());
    EXPECT_EQ(FramePixels(), typedNumber);
    // And a different number does not.
    harness.reset();
    Play("０４３");
    ASSERT_TRUE(RunUntilWaiting());
    ClickOn();
    ASSERT_TRUE(RunUntilWaiting());
    EXPECT_NE(FramePixels(), typedNumber);
}

}  // namespace
