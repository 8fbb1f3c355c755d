// The set of eight message windows, and a window typing two pages through the
// VRAM manager's compose, headless with the fake font. The message-window opcodes
// arrive with their own task; until then the scene is driven through the set as
// the opcodes will drive it.
#include <memory>

#include "graphics/GfxPackFile.h"
#include "graphics/VramManager.h"
#include "platform/TextCodec.h"
#include "platform/gfx/DC.h"
#include "script/VarArray.h"
#include "support/ScratchDir.h"
#include "textwnd/MsgWndFixture.h"
#include "textwnd/MsgWndSet.h"
#include "tools/picenc/PicEnc.h"

namespace msgwndtest {
namespace {

std::string Sjis(const char* utf8) { return plat::Utf8ToCp932(utf8); }

picenc::Bytes SolidFull(int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b) {
    picenc::Image image(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) image.Set(x, y, b, g, r);
    return picenc::EncodeFull(image);
}

class MsgWndSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        theApp.ResetToConstructed();
        dir.MakeFolder("GGD");
        dir.Write("GGD/FRAME.GG1", SolidFull(320, 120, 0, 0, 200));
        pack = std::make_unique<CGfxPackFile>(dir.Path() + "/", "GGD");
        host.gfxPack = pack.get();
        set = std::make_unique<CMsgWndSet>(&host, &host);
        ASSERT_TRUE(set->CreateWindows());
    }

    plat::ManualClock clock{5000};
    test::ScopedFakeFonts fonts;
    ScratchDir dir;
    std::unique_ptr<CGfxPackFile> pack;
    FakeWindowHost host;
    std::unique_ptr<CMsgWndSet> set;
};

TEST_F(MsgWndSetTest, WindowNumbersOutsideTheSetDoNothing) {
    const uint8_t stream[] = {0xFF, 'x', 0};
    for (int32_t n : {-1, 8, 255}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(set->Window(n), nullptr);
        EXPECT_FALSE(set->LoadParts(n, "FRAME.GG1", nullptr, nullptr, nullptr, nullptr, nullptr));
        set->OpenText(n);
        set->PutMessage(n, stream, 3);
        set->OpenChoice(n, 2, 0);
        set->SetMessageRect(n, 0, 0, 10, 10);
        EXPECT_EQ(set->GetOpenState(n), 0);
        EXPECT_EQ(set->GetFrameImage(n), nullptr);
        EXPECT_EQ(set->GetCurrentWindow(), 0);
    }
    EXPECT_FALSE(set->AnyWaitingClick());
}

TEST_F(MsgWndSetTest, OpenStateFollowsFrameOpenAndHidden) {
    set->OpenText(2);
    EXPECT_EQ(set->GetOpenState(2), 0);  // no frame loaded: not open
    ASSERT_TRUE(set->LoadParts(2, "FRAME.GG1", nullptr, nullptr, nullptr, nullptr, nullptr));
    set->OpenText(2);
    EXPECT_EQ(set->GetOpenState(2), 1);
    set->Window(2)->ShowHide(true, false);
    EXPECT_EQ(set->GetOpenState(2), 2);
    set->CloseText(2);
    EXPECT_EQ(set->GetOpenState(2), 0);
}

TEST_F(MsgWndSetTest, MessageRectangleFromThePartsUnlessSetBefore) {
    ASSERT_TRUE(set->LoadParts(0, "FRAME.GG1", nullptr, nullptr, nullptr, nullptr, nullptr));
    set->OpenText(0);
    const plat::RECT derived = set->Window(0)->textRect;
    EXPECT_EQ(derived.left, 16);
    EXPECT_EQ(derived.top, 16);
    EXPECT_EQ(derived.right, 320);  // (16, 16, 336, 136) limited to the frame
    EXPECT_EQ(derived.bottom, 120);

    set->SetMessageRect(1, 30, 20, 200, 100);
    ASSERT_TRUE(set->LoadParts(1, "FRAME.GG1", nullptr, nullptr, nullptr, nullptr, nullptr));
    set->OpenText(1);
    const plat::RECT kept = set->Window(1)->textRect;
    EXPECT_EQ(kept.left, 30);
    EXPECT_EQ(kept.right, 200);
    EXPECT_EQ(set->Window(1)->cursorX, 30);
}

TEST_F(MsgWndSetTest, KeysGoToTheWindowThatOpenedAChoice) {
    set->OpenChoice(3, 2, 0);
    EXPECT_EQ(set->GetCurrentWindow(), 3);
}

TEST_F(MsgWndSetTest, WindowZeroServicesAnswerNothingWithoutWindows) {
    CMsgWndSet empty(&host, &host);
    EXPECT_EQ(empty.GetPageCharCount(), 0u);
    EXPECT_FALSE(empty.HasBacklog());
    EXPECT_EQ(empty.GetLogPageCount(), 0);
    CLogEntry entry;
    EXPECT_FALSE(empty.GetLogPageEntry(0, &entry));

    set->SetPageCharCount(12);
    EXPECT_EQ(set->GetPageCharCount(), 12u);
    EXPECT_EQ(set->Window(0)->pageCharCount, 12u);
}

TEST_F(MsgWndSetTest, OnlyWindowZeroKeepsABacklog) {
    for (int32_t n : {0, 4}) {
        ASSERT_TRUE(set->LoadParts(n, "FRAME.GG1", nullptr, nullptr, nullptr, nullptr, nullptr));
        set->OpenText(n);
        set->SetTextDelay(n, 0);
        const auto bytes = StreamBuilder().Run(Sjis("あ")).Code({3}).Run(Sjis("い")).out;
        set->PutMessage(n, bytes.data(), int32_t(bytes.size()));
        set->UpdateAll();
    }
    EXPECT_FALSE(set->Window(0)->Entry(0).text.empty());
    EXPECT_TRUE(set->Window(4)->Entry(0).text.empty());
}

// Window 0 with a frame picture made by the encoder, at (160, 340), typing a
// speaker's name, a page that wraps onto a second line, a click wait, a page break
// and a second page ending in a typed number; composed over a black picture.
class MsgWndSceneTest : public MsgWndSetTest {
protected:
    void SetUp() override {
        MsgWndSetTest::SetUp();
        sceneSet = set.get();
        // The manager takes the set and makes its windows anew.
        ASSERT_TRUE(vram.Init(std::move(set)));
        ASSERT_EQ(vram.GetMsgWnds(), sceneSet);
        vram.DisplaySlot(0, 0, 0);
        ASSERT_TRUE(screen.Create32(640, 480));
    }

    CMsgWndSet& Set() { return *sceneSet; }

    // Compose a frame of the window and read a screen pixel.
    uint32_t ScreenPixel(int32_t sx, int32_t sy) {
        plat::DC dc(&screen);
        vram.OnPaint(&dc, nullptr);
        return screen.GetPixel(sx, sy);
    }
    // A pixel inside the glyph at text-layer point (tx, line top ty) of window 0:
    // white text over the frame's blue (the blend may round a step down).
    bool TextAt(int32_t tx, int32_t ty) {
        const uint32_t p = ScreenPixel(kX + tx + 4, kY + ty + 2 + 4);
        return (p & 0xFF) >= 0xF0 && (p >> 8 & 0xFF) >= 0xF0 && (p >> 16 & 0xFF) >= 0xF0;
    }

    void Tick(int n) {
        for (int i = 0; i < n; ++i) {
            vram.WndUpdateAll();
            clock.Advance(10);
        }
    }

    static constexpr int32_t kX = 160, kY = 340;
    CVramManager vram;
    CMsgWndSet* sceneSet = nullptr;  // owned by vram
    plat::Bitmap screen;
};

TEST_F(MsgWndSceneTest, TypesTwoPagesWithANameAClickAndANumber) {
    ASSERT_TRUE(vram.WndLoadParts(0, "FRAME.GG1", nullptr, nullptr, nullptr, nullptr, nullptr));
    vram.WndSetPosition(0, kX, kY);
    const std::string name = Sjis("ゆき");
    vram.WndSetCharName(0, 1, name.data(), name.size());
    vram.WndSetTextDelay(0, 20);
    vram.WndOpenText(0);
    host.vm->SetVariable(3, 42);
    EXPECT_EQ(ScreenPixel(kX + 5, kY + 5), plat::Rgb(0, 0, 200));  // the frame is shown

    // Line 1 holds the name (two characters) and then 17 characters up to x = 320;
    // the six more wrap to the hanging indent at x = 48.
    const std::string page1 = Sjis("きょうはとてもいいてんきですね。さんぽにいこう");
    const std::string page2 = Sjis("つぎのページ");
    const auto stream =
        StreamBuilder().Code({4, 1}).Run(page1).Code({2, 3}).Run(page2).Code({10, 3, 0, 0, 0}).out;
    vram.WndPutMessage(0, stream.data(), int32_t(stream.size()));

    Tick(1);
    EXPECT_TRUE(TextAt(16, 16));   // the name at once
    EXPECT_TRUE(TextAt(48, 16));   // the first character
    EXPECT_FALSE(TextAt(64, 16));  // not the second yet

    Tick(200);
    ASSERT_TRUE(vram.WndAnyWaitingClick());
    EXPECT_TRUE(TextAt(304, 16));  // the end of line 1
    EXPECT_TRUE(TextAt(48 + 16 * 5, 36));
    EXPECT_FALSE(TextAt(48 + 16 * 6, 36));

    vram.WndOnLButtonDown(0, kX + 50, kY + 50);
    vram.WndOnLButtonUp(0, kX + 50, kY + 50);
    EXPECT_EQ(host.clickAdvances, 1);
    Tick(200);
    EXPECT_EQ(Set().Window(0)->GetState(), CMsgWnd::kIdle);
    EXPECT_FALSE(TextAt(304, 16));         // page 1 is gone
    EXPECT_TRUE(TextAt(48, 16));           // page 2 starts at the hanging indent
    EXPECT_TRUE(TextAt(48 + 16 * 6, 16));  // "４"
    EXPECT_TRUE(TextAt(48 + 16 * 7, 16));  // "２"
    EXPECT_FALSE(TextAt(48 + 16 * 8, 16));

    GameInfo info{};
    host.vm->GetGameInfo(&info);
    EXPECT_EQ(std::string(info.excerpt), page1 + page2);
    EXPECT_EQ(vram.WndGetPageCharCount(), 16u);  // six characters and two digits
}

}  // namespace
}  // namespace msgwndtest
