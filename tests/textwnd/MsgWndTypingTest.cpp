// The typing engine of a message window, tick by tick on the manual clock with the
// fake font (glyphs are solid boxes, a full-width character 16 pixels wide).
#include <algorithm>
#include <climits>

#include "platform/TextCodec.h"
#include "script/GameFlags.h"
#include "script/VarArray.h"
#include "textwnd/MsgWndFixture.h"

namespace msgwndtest {
namespace {

std::string Sjis(const char* utf8) { return plat::Utf8ToCp932(utf8); }

// Text rectangle (16, 16, 80, 60) with the 16-pixel font: four characters a line
// and two lines a page (the third line would end below the bottom).
constexpr int32_t kNarrowW = 80, kNarrowH = 60;

TEST_F(MsgWndTypingTest, TypesOneCharacterPerDelay) {
    Open(640, 200, 10);
    Put(StreamBuilder().Run(Sjis("あいう")).out);
    std::vector<uint32_t> typedAt;
    uint32_t seen = 0;
    for (int t = 0; t < 40 && wnd->state == CMsgWnd::kTyping; ++t) {
        wnd->Update();
        if (wnd->pageCharCount != seen) {
            seen = wnd->pageCharCount;
            typedAt.push_back(plat::NowMs());
        }
        clock.Advance(1);
    }
    EXPECT_EQ(typedAt, (std::vector<uint32_t>{1000, 1011, 1021}));
    EXPECT_EQ(wnd->state, CMsgWnd::kIdle);
    // Each character sits one font size right of the one before, two below the line top.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Inked(16 + 16 * i + 4, 18 + 4)) << i;
    EXPECT_FALSE(Inked(16 + 48 + 4, 18 + 4));
}

TEST_F(MsgWndTypingTest, SleepingForTheWakeDelayTypesEachCharacterOnTime) {
    // The loop sleeps as long as the window says: the characters come at the same
    // times as when updated every millisecond, in few updates.
    Open(640, 200, 10);
    Put(StreamBuilder().Run(Sjis("あいう")).out);
    std::vector<uint32_t> typedAt;
    uint32_t seen = 0;
    int updates = 0;
    while (updates < 40 && wnd->state == CMsgWnd::kTyping) {
        wnd->Update();
        ++updates;
        if (wnd->pageCharCount != seen) {
            seen = wnd->pageCharCount;
            typedAt.push_back(plat::NowMs());
        }
        const uint32_t wake = wnd->UpdateWakeDelay();
        if (wnd->state != CMsgWnd::kTyping) break;
        ASSERT_LE(wake, 10u);
        clock.Advance(std::max(wake, 1u));  // the loop never waits less than a millisecond
    }
    EXPECT_EQ(typedAt, (std::vector<uint32_t>{1000, 1011, 1021}));
    EXPECT_LE(updates, 8);
}

TEST_F(MsgWndTypingTest, AFullPageWaitsForAClickUnlessCtrlIsHeld) {
    for (bool ctrl : {false, true}) {
        SCOPED_TRACE(ctrl ? "Ctrl held" : "no skip");
        wnd = std::make_unique<CMsgWnd>(&host, &host);
        host.cursorOverride = -1;
        Open(kNarrowW, kNarrowH, 5);
        host.ctrl = ctrl;
        Put(StreamBuilder().Run(Sjis("あいうえおかきくけこ")).out);
        TypeToEnd();
        if (!ctrl) {
            ASSERT_EQ(wnd->state, CMsgWnd::kWaitClick);
            EXPECT_EQ(host.cursorOverride, 0);
            EXPECT_EQ(wnd->pageCharCount, 16u);       // eight characters, two lines
            EXPECT_TRUE(Inked(16 + 48 + 4, 38 + 4));  // the eighth character
            Click();
            EXPECT_EQ(host.cursorOverride, -1);
            EXPECT_EQ(host.clickAdvances, 1);
            EXPECT_EQ(wnd->cursorY, 16);  // the page broke
            EXPECT_FALSE(Inked(16 + 48 + 4, 38 + 4));
            TypeToEnd();
        }
        EXPECT_EQ(wnd->state, CMsgWnd::kIdle);
        EXPECT_EQ(host.cursorOverride, -1);  // never waited with Ctrl
        EXPECT_EQ(wnd->pageCharCount, 4u);   // "けこ" on the second page
        EXPECT_TRUE(Inked(16 + 16 + 4, 18 + 4));
        EXPECT_FALSE(Inked(16 + 32 + 4, 18 + 4));
    }
}

TEST_F(MsgWndTypingTest, CtrlIgnoresAClickWaitCode) {
    Open(640, 200, 5);
    host.ctrl = true;
    Put(StreamBuilder().Run(Sjis("あ")).Code({2}).Run(Sjis("い")).out);
    wnd->Update();
    EXPECT_EQ(wnd->state, CMsgWnd::kIdle);
    EXPECT_EQ(wnd->pageCharCount, 4u);
}

TEST_F(MsgWndTypingTest, AClickWaitAsTheLastCodeStillWaits) {
    Open(640, 200, 5);
    Put(StreamBuilder().Run(Sjis("あ")).Code({2}).out);
    TypeToEnd();
    EXPECT_EQ(wnd->state, CMsgWnd::kWaitClick);
    Click();
    TypeToEnd();
    EXPECT_EQ(wnd->state, CMsgWnd::kIdle);
}

TEST_F(MsgWndTypingTest, AClickDuringTypingShowsThePageButAClickEndingAWaitDoesNot) {
    Open(kNarrowW, kNarrowH, 50);
    Put(StreamBuilder().Run(Sjis("あい")).Code({2}).Run(Sjis("うえお")).out);
    auto afterDelay = [&] {
        clock.Advance(60);
        wnd->Update();  // the delay runs out
        wnd->Update();  // the next step types
    };
    wnd->Update();
    ASSERT_EQ(wnd->pageCharCount, 2u);
    Click();  // during typing: the rest of the page at once
    afterDelay();
    EXPECT_EQ(wnd->pageCharCount, 4u);
    EXPECT_EQ(wnd->state, CMsgWnd::kWaitClick);
    Click();  // ends the wait: typing goes on at the message speed
    afterDelay();
    EXPECT_EQ(wnd->pageCharCount, 6u);
}

TEST_F(MsgWndTypingTest, ClicksOverASpeakingVoiceTurnTheMessagesWaitsOff) {
    Open(640, 200, 50);
    Put(StreamBuilder().Run(Sjis("あい")).Code({2}).Run(Sjis("う")).out);
    wnd->Update();
    host.voicePlaying = true;
    Click();
    TypeToEnd();
    EXPECT_EQ(wnd->state, CMsgWnd::kIdle);
    EXPECT_EQ(wnd->pageCharCount, 6u);
}

TEST_F(MsgWndTypingTest, TwoMessagesContinueOnTheSamePage) {
    Open(640, 200, 0);
    Put(StreamBuilder().Run(Sjis("あい")).out);
    TypeToEnd();
    Put(StreamBuilder().Run(Sjis("う")).out);
    TypeToEnd();
    EXPECT_TRUE(Inked(16 + 32 + 4, 18 + 4));
    EXPECT_EQ(wnd->cursorX, 16 + 48);
}

TEST_F(MsgWndTypingTest, HalfWidthCharactersAdvanceByHalfExceptAtTheLeftEdge) {
    MakeFrame(640, 200);
    wnd->SetMessageRect(0, 0, 640, 200);
    wnd->OpenText();
    wnd->messageSpeed = 0;
    Put(StreamBuilder()
            .Run("\x7F"
                 "A")
            .out);
    TypeToEnd();
    EXPECT_EQ(wnd->cursorX, 16);  // would have ended at 8
    Put(StreamBuilder()
            .Run("\x7F"
                 "B"
                 "\x7F"
                 "C")
            .out);
    TypeToEnd();
    EXPECT_EQ(wnd->cursorX, 32);
}

TEST_F(MsgWndTypingTest, StreamEndingRightAfterATypedNameStillTypesIt) {
    Open(640, 200, 5);
    wnd->SetCharName(3, Sjis("なまえ").c_str());
    Put(StreamBuilder().Run(Sjis("あ")).Code({9, 3}).out);
    TypeToEnd();
    EXPECT_EQ(wnd->state, CMsgWnd::kIdle);
    EXPECT_EQ(LoggedText(0), Sjis("あなまえ"));
    EXPECT_EQ(wnd->pageCharCount, 8u);
}

TEST_F(MsgWndTypingTest, TypedNumbersEndingTheStream) {
    struct Case {
        int32_t value;
        uint8_t width, zeroPad;
        const char* expected;
    } cases[] = {
        {-5, 3, 1, "－００５"},
        {123, 5, 0, "　　１２３"},
        {0, 0, 0, "０"},
        {INT_MIN, 0, 0, "－２１４７４８３６４８"},
    };
    Open(640, 200, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        wnd->ResetLog();
        host.vm->Variables().Set(7, c.value);
        Put(StreamBuilder().Code({10, 7, 0, c.width, c.zeroPad}).out);
        TypeToEnd();
        EXPECT_EQ(wnd->state, CMsgWnd::kIdle);
        EXPECT_EQ(LoggedText(0), Sjis(c.expected));
    }
}

TEST_F(MsgWndTypingTest, TruncatedOperandsEndTheStream) {
    Open(640, 200, 0);
    for (std::vector<uint8_t> bytes :
         {std::vector<uint8_t>{10, 7, 0}, {17, 1}, {19, 'V', 'O'}, {255, 0x82}}) {
        Put(bytes);
        TypeToEnd();
        EXPECT_EQ(wnd->state, CMsgWnd::kIdle);
        EXPECT_EQ(wnd->pageCharCount, 0u);
    }
}

TEST_F(MsgWndTypingTest, CountCharsLeavesBothKindsOfSpaceOut) {
    struct Case {
        std::string text;
        uint32_t count;
    } cases[] = {
        {"a b", 2},
        {Sjis("　あ"), 2},
        {Sjis("あい"), 4},
        {" ", 0},
        {"\xB1", 1},  // half-width katakana
        {Sjis("あ") + "A", 3},
    };
    for (const Case& c : cases) EXPECT_EQ(CMsgWnd::CountChars(c.text), c.count) << c.text;
}

TEST_F(MsgWndTypingTest, AlreadyReadTextTurnsTheReadSkipOn) {
    Open(640, 200, 30);
    ASSERT_TRUE(host.vm->ReadFlags().Resize(64));
    const auto stream = StreamBuilder().Code({8, 9, 0, 0, 0}).Run(Sjis("あいう")).out;

    host.vm->SetReadSkipBit(true);
    Put(stream);
    wnd->Update();
    EXPECT_EQ(host.vm->GetSkipModeBits(), 2);  // unread: read skip stays armed, text typed slowly
    EXPECT_TRUE(host.vm->ReadFlags().TestBit(9));
    EXPECT_EQ(wnd->pageCharCount, 2u);
    TypeToEnd();

    Put(stream);
    wnd->Update();
    EXPECT_EQ(host.vm->GetSkipModeBits(), 3);  // read: skipped, the whole text at once
    EXPECT_EQ(wnd->state, CMsgWnd::kIdle);

    host.vm->SetSkipModeBits(0);
    Put(stream);
    wnd->Update();
    EXPECT_EQ(host.vm->GetSkipModeBits(), 1);  // read without read skip: only marked
    EXPECT_EQ(wnd->state, CMsgWnd::kTyping);
}

TEST_F(MsgWndTypingTest, WithoutAnInterpreterEveryCodeStillTypesToTheEnd) {
    // Before the game makes its interpreter (and in a window of its own) the
    // window's questions to it are answered "no": read checks, numbers and voices
    // change nothing, and the message still ends.
    Open(640, 200, 0);
    host.vm.reset();
    Put(StreamBuilder()
            .Code({8, 9, 0, 0, 0})
            .Run(Sjis("あ"))
            .Code({10, 7, 0, 2, 1})
            .Code({19, 'V', '1', 0})
            .Run(Sjis("い"))
            .out);
    TypeToEnd();
    EXPECT_EQ(wnd->state, CMsgWnd::kIdle);
    EXPECT_EQ(wnd->pageCharCount, 8u) << "two characters and the two zero-padded digits of 0";
    EXPECT_STREQ(wnd->GetVoiceName(), "V1");
}

TEST_F(MsgWndTypingTest, ExcerptKeepsTheFirst79BytesWithoutTheLeadingIndent) {
    Open(640, 480, 0);
    host.ctrl = true;
    std::string text = Sjis("　　");
    for (int i = 0; i < 100; ++i) text += Sjis("あ");
    Put(StreamBuilder().Run(text).out);
    TypeToEnd();
    std::string expected;
    for (int i = 0; i < 39; ++i) expected += Sjis("あ");  // 78 bytes: the 40th would be cut in half
    EXPECT_EQ(Excerpt(), expected);

    Put(StreamBuilder().Code({6}).out);  // a message without text
    TypeToEnd();
    EXPECT_EQ(Excerpt(), expected);
}

TEST_F(MsgWndTypingTest, TitleTooSwitchSendsTheExcerptToTheTitle) {
    Open(640, 200, 0);
    theApp.textToSaveTitle = 1;
    Put(StreamBuilder().Run(Sjis("はい")).out);
    TypeToEnd();
    GameInfo info{};
    host.vm->GetGameInfo(&info);
    EXPECT_EQ(std::string(info.title), Sjis("はい"));
}

TEST_F(MsgWndTypingTest, CloseCodeEndsWithoutHandingTheExcerptOn) {
    Open(640, 200, 0);
    Put(StreamBuilder().Run(Sjis("あ")).Code({5}).Run(Sjis("い")).out);
    TypeToEnd();
    EXPECT_EQ(wnd->state, CMsgWnd::kIdle);
    EXPECT_EQ(wnd->frameOpen, 0);
    EXPECT_EQ(Excerpt(), "");
    EXPECT_EQ(wnd->pageCharCount, 2u);
}

TEST_F(MsgWndTypingTest, HangingIndentAfterANameIsLoggedAsSpaces) {
    Open(kNarrowW + 16, 200, 0);
    wnd->SetCharName(1, Sjis("名").c_str());
    Put(StreamBuilder().Code({4, 1}).Run(Sjis("あいうえお")).Code({3}).Run(Sjis("か")).out);
    TypeToEnd();
    // Line 1: the name and four characters; the wrapped line starts under the text.
    EXPECT_EQ(LoggedText(0), Sjis("名あいうえ"));
    EXPECT_EQ(LoggedText(1), Sjis("　お"));
    // The indent survives the page break on screen; the new page's log starts bare.
    EXPECT_EQ(LoggedText(2), Sjis("か"));
    EXPECT_TRUE(wnd->Entry(2).BeginsPage());
    EXPECT_EQ(wnd->cursorX, 32 + 16);
}

TEST_F(MsgWndTypingTest, VoicePrefixesDecideWhetherAVoicePlays) {
    wnd->AddVoicePrefix(1, "AB");
    wnd->AddVoicePrefix(2, "A");
    wnd->AddVoicePrefix(3, "");
    wnd->AddVoicePrefix(3, "X");  // behind an empty prefix: never reached
    wnd->defaultCharacter = 9;
    struct Case {
        const char* name;
        uint8_t flags1, flags2, flags3, flags9;
        bool expected;
    } cases[] = {
        {"ABC", 0, 2, 2, 0, true},  // character 1 is off but character 2 matches too
        {"ABC", 2, 0, 0, 0, true}, {"AC", 2, 0, 0, 2, false},  // only character 2 matches, and it is off
        {"XY", 0, 0, 2, 2, true},                              // no match: the default character decides
        {"XY", 0, 0, 2, 0, false}, {"A", 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        auto& flags = theSystemData.block.voiceFlags;
        flags[1] = c.flags1, flags[2] = c.flags2, flags[3] = c.flags3, flags[9] = c.flags9;
        EXPECT_EQ(wnd->IsVoiceEnabledFor(c.name), c.expected) << c.name << int(c.flags1) << int(c.flags2);
    }
    theSystemData.block.voiceFlags[9] = 2;
    theApp.messageModeVariant = 2;
    EXPECT_FALSE(wnd->IsVoiceEnabledFor("XY"));
    theApp.messageModeVariant = 0;
    host.ctrl = true;
    EXPECT_FALSE(wnd->IsVoiceEnabledFor("XY"));
}

TEST_F(MsgWndTypingTest, ClosedWindowLaysTextOutAtOnceWithoutAnExcerpt) {
    MakeFrame(640, 200);
    wnd->messageSpeed = 50;
    Put(StreamBuilder().Run(Sjis("あいう")).out);
    wnd->Update();
    EXPECT_EQ(wnd->state, CMsgWnd::kIdle);
    EXPECT_EQ(wnd->pageCharCount, 6u);
    EXPECT_EQ(Excerpt(), "");
}

TEST_F(MsgWndTypingTest, ClosedWindowNeverWaitsForAClickItCannotGet) {
    MakeFrame(kNarrowW, kNarrowH);
    wnd->messageSpeed = 5;
    Put(StreamBuilder().Code({2}).Run(Sjis("あいうえおかきくけこ")).out);
    TypeToEnd();
    EXPECT_EQ(wnd->state, CMsgWnd::kIdle);
    EXPECT_EQ(wnd->pageCharCount, 4u);  // the full page broke at once
}

TEST_F(MsgWndTypingTest, AMessageEndsWhereNoCharacterFits) {
    // Where not even one character fits on a line, each stands on a line of its own:
    // the message still ends, with a click for each full page of an open window.
    // A window whose parts were never loaded has an empty text rectangle; a window
    // 24 pixels wide leaves 8 of them for 16-pixel characters, two lines a page.
    struct Case {
        const char* what;
        bool open;
        std::vector<uint8_t> stream;
        int clicks;
        uint32_t lastPageChars;
    } const cases[] = {
        {"never set up, a run", false, StreamBuilder().Run(Sjis("あいう")).out, 0, 2},
        // Typed text moves the cursor by its drawn width, none without a text layer.
        {"never set up, a typed number", false, StreamBuilder().Code({10, 0, 0, 3, 1}).out, 0, 6},
        {"too narrow, a run", true, StreamBuilder().Run(Sjis("あいうえ")).out, 1, 4},
        {"too narrow, a typed number", true, StreamBuilder().Code({10, 0, 0, 3, 1}).out, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wnd = std::make_unique<CMsgWnd>(&host, &host);
        if (c.open) Open(24, 60, 5);
        wnd->messageSpeed = 5;
        Put(c.stream);
        int clicks = 0;
        for (int t = 0; t < 2000 && wnd->state != CMsgWnd::kIdle; ++t) {
            if (wnd->state == CMsgWnd::kWaitClick) {
                Click();
                ++clicks;
            }
            wnd->Update();
            clock.Advance(1);
        }
        EXPECT_EQ(wnd->state, CMsgWnd::kIdle);
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_EQ(wnd->pageCharCount, c.lastPageChars);
        if (c.open) {
            EXPECT_TRUE(Inked(20, 18 + 4));  // the page's first character, cut at the edge
            EXPECT_EQ(Inked(20, 38 + 4), c.lastPageChars == 4);
        }
    }
}

}  // namespace
}  // namespace msgwndtest
