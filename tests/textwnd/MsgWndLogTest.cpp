// The backlog ring: lines and their style escapes, the 512-line ring, page starts
// and the layout of the newest 99 pages, the backlog test and the drawing of a page.
#include <gtest/gtest.h>

#include <string>

#include "graphics/VramManager.h"
#include "textwnd/MsgWndFrameFixture.h"
#include "textwnd/MsgWndLog.h"

using namespace msgtest;

namespace {

class MsgWndLogTest : public ::testing::Test, public MsgWndPictures {
protected:
    void Line(const std::string& text, int32_t size = 16, uint8_t italic = 0) {
        log.AppendLog((text + "\n").c_str(), size, italic, 2, 1, "VOICE01");
    }
    // A page break as the text engine logs it.
    void PageBreak() {
        log.AppendLog("\n", 16, 0, 2, 1, nullptr);
        log.SetPageStart();
    }
    std::string FirstTextOfPage(int32_t page) {
        CLogEntry entry;
        return log.GetPageEntry(page, &entry) ? entry.text : std::string("<none>");
    }

    CMsgWndLog log{&host};
};

TEST_F(MsgWndLogTest, EscapesStandWhereSizeOrItalicChange) {
    log.AppendLog("ab", 16, 0, -1, 0, nullptr);
    log.AppendLog("c", 16, 0, -1, 0, nullptr);
    log.AppendLog("d", 20, 0, -1, 0, nullptr);
    log.AppendLog("\x82\xa0", 20, 1, -1, 0, nullptr);
    EXPECT_EQ(log.Entry(0).text, "\t160abc\t200d\t201\x82\xa0");
    EXPECT_EQ(log.Entry(0).TextLength(), 6u);
    EXPECT_EQ(log.charCount, 6u);

    // Sizes outside two digits are held to 0..99 so every escape keeps its three
    // digits; control bytes and a lead byte without its second byte stay out.
    log.AppendLog("\n", 16, 0, -1, 0, nullptr);
    log.AppendLog("x", 120, 0, -1, 0, nullptr);
    log.AppendLog("y\x01", -3, 7, -1, 0, nullptr);
    log.AppendLog("z\x82", -3, 1, -1, 0, nullptr);
    EXPECT_EQ(log.Entry(1).text, "\t990x\t001yz");
}

TEST_F(MsgWndLogTest, TheRingKeepsTheNewest511LinesAndTheCurrentOne) {
    for (int i = 0; i < 600; ++i) Line("line" + std::to_string(i));
    EXPECT_EQ(log.newest, 600u % 512u);
    EXPECT_EQ(log.oldest, 89u);
    EXPECT_EQ(log.Entry(log.oldest).text, "\t160line89");
    EXPECT_EQ(log.Entry(log.newest - 1).text, "\t160line599");
    EXPECT_TRUE(log.Entry(log.newest).text.empty());
    log.ResetLog();
    EXPECT_EQ(log.newest, 0u);
    EXPECT_EQ(log.oldest, 0u);
    EXPECT_TRUE(log.Entry(89).text.empty());
}

TEST_F(MsgWndLogTest, LinesKeepTheirSpeakerAndAVoiceNameCutAtACharacterBoundary) {
    // 11 one-byte characters, then a double-byte one that would end at byte 13.
    log.AppendLog("a", 16, 0, 7, 3, "ABCDEFGHIJK\x88\xa4Z");
    EXPECT_EQ(log.Entry(0).speakerId, 7);
    EXPECT_EQ(log.Entry(0).charIndex, 3);
    EXPECT_STREQ(log.Entry(0).voiceName, "ABCDEFGHIJK");
    log.AppendLog("\n", 16, 0, 7, 3, nullptr);
    log.AppendLog("b", 16, 0, 8, 4, "ABCDEFGHIJ\x88\xa4Z");
    EXPECT_STREQ(log.Entry(1).voiceName, "ABCDEFGHIJ\x88\xa4");
}

TEST_F(MsgWndLogTest, OnlyThePageInProgressMakesNoBacklog) {
    Line("before any page start");
    PageBreak();
    Line("the page in the window");
    log.LayoutLog();
    EXPECT_EQ(log.GetPageCount(), 1);
    EXPECT_FALSE(log.HasBacklog());
    CLogEntry entry;
    EXPECT_FALSE(log.GetPageEntry(0, &entry)) << "the page in progress is not shown";
    char voice[CLogEntry::kVoiceNameSize] = "x";
    EXPECT_FALSE(log.GetPageVoice(0, voice));
    EXPECT_STREQ(voice, "");

    PageBreak();
    Line("next");
    log.LayoutLog();
    EXPECT_TRUE(log.HasBacklog());
    EXPECT_EQ(log.GetPageCount(), 1);
    EXPECT_EQ(FirstTextOfPage(0), "\t160the page in the window");
    EXPECT_TRUE(log.GetPageVoice(0, voice));
    EXPECT_STREQ(voice, "VOICE01");
    EXPECT_FALSE(log.GetPageEntry(1, &entry));
    EXPECT_FALSE(log.GetPageEntry(-1, &entry));
}

TEST_F(MsgWndLogTest, ADoublePageBreakLeavesNoEmptyPage) {
    for (const char* page : {"one", "two", "three"}) {
        PageBreak();
        Line(page);
        if (std::string(page) == "two") PageBreak();  // nothing typed in between
    }
    PageBreak();
    Line("in progress");
    log.LayoutLog();
    EXPECT_EQ(log.pageCount, 3);
    EXPECT_EQ(log.GetPageCount(), 3);
    EXPECT_EQ(FirstTextOfPage(0), "\t160one");
    EXPECT_EQ(FirstTextOfPage(1), "\t160two");
    EXPECT_EQ(FirstTextOfPage(2), "\t160three");
}

TEST_F(MsgWndLogTest, TheNewest99PagesAreShownOldestFirst) {
    for (int i = 0; i < 150; ++i) {
        PageBreak();
        Line("p" + std::to_string(i));
    }
    log.LayoutLog();
    // 149 finished pages before the one in progress; the newest 99 are shown.
    EXPECT_EQ(log.GetPageCount(), 99);
    EXPECT_EQ(FirstTextOfPage(0), "\t160p50");
    EXPECT_EQ(FirstTextOfPage(98), "\t160p148");
    CLogEntry entry;
    EXPECT_FALSE(log.GetPageEntry(99, &entry));
}

// ---- drawing ----

class MsgWndLogDrawTest : public MsgWndLogTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(vram.Init());
        host.vram = &vram;
        ASSERT_TRUE(log.LoadParts("FRAME.gg2", nullptr, nullptr, nullptr));
        surface.Create32(640, 480, true);
    }
    // Lit pixels of row y between x0 and x1.
    int LitIn(int32_t y, int32_t x0, int32_t x1) {
        int lit = 0;
        for (int32_t x = x0; x < x1; ++x) lit += PixelOf(surface, x, y) != 0;
        return lit;
    }
    CVramManager vram;
    CSurface surface;
};

TEST_F(MsgWndLogDrawTest, APageDrawsTheSpeakerAndALineWhoseSizeChangesOnOneLine) {
    log.SetCharName(2, "NM");
    PageBreak();
    // "aa" at size 20 then "bb" at size 10 on one line.
    log.AppendLog("aa", 20, 0, 2, 0, nullptr);
    log.AppendLog("bb\n", 10, 0, 2, 0, nullptr);
    PageBreak();
    Line("now");
    log.LayoutLog();
    ASSERT_EQ(log.GetPageCount(), 1);

    plat::RECT out{};
    ASSERT_TRUE(log.DrawLogToScreen(0, 100, 100, &surface, &out, 20, 0xFFFFFF, 0x000001, 0, 0));
    // The name on the first line, the log line one line step (20) below it.
    EXPECT_GT(LitIn(105, 100, 140), 0) << "the speaker's name";
    EXPECT_GT(LitIn(125, 100, 120), 0) << "the size-20 part";
    // The size-10 part starts at x = 100 + (20 - 6) * 2 / 2 = 114, reaches past the
    // big part's right end (120) and is half as tall.
    EXPECT_GT(LitIn(125, 120, 124), 0);
    EXPECT_EQ(LitIn(135, 120, 126), 0) << "the small part ends above the big part's bottom";
    EXPECT_FALSE(out.IsEmpty());
    EXPECT_EQ(out.top, 100);

    // Without a speaker (0 or none) no name is drawn.
    CSurface plain;
    plain.Create32(640, 480, true);
    log.ResetLog();
    PageBreak();
    log.AppendLog("aa\n", 20, 0, 0, 0, nullptr);
    PageBreak();
    Line("now");
    log.LayoutLog();
    ASSERT_TRUE(log.DrawLogToScreen(0, 100, 100, &plain, &out, 20, 0xFFFFFF, 0x000001, 0, 0));
    int nameRow = 0;
    for (int32_t x = 100; x < 140; ++x) nameRow += PixelOf(plain, x, 105) != 0;
    EXPECT_EQ(nameRow, 0);
    EXPECT_FALSE(log.DrawLogToScreen(1, 100, 100, &plain, &out, 20, 0xFFFFFF, 0, 0, 0)) << "no such page";
}

}  // namespace
