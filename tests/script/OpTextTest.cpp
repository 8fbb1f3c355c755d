// Message-window, command-window and already-read opcodes run by the interpreter
// over assembled scenarios: command windows of their own, the real message-window
// set in a VRAM manager with no main window, and a save file in a scratch folder.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/GameApp.h"
#include "graphics/GfxPackFile.h"
#include "graphics/Surface.h"
#include "graphics/VramManager.h"
#include "io/File.h"
#include "io/SystemDataFile.h"
#include "platform/Backend.h"
#include "platform/Sjis.h"
#include "platform/TextCodec.h"
#include "platform/headless/Headless.h"
#include "res/TextOpText.h"
#include "script/BitFlags.h"
#include "script/GameFlags.h"
#include "script/ScriptHost.h"
#include "script/VarArray.h"
#include "support/ScratchDir.h"
#include "textwnd/CmdWnd.h"
#include "textwnd/MsgWndFixture.h"
#include "textwnd/MsgWndSet.h"
#include "tools/asm/Assembler.h"
#include "tools/picenc/PicEnc.h"

namespace {

std::vector<int32_t> Corners(const plat::RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// The tests check sizes rather than pixels, so one flat colour will do for each picture. The bytes
// go straight into a pack folder as a file.
picenc::Bytes Solid(int32_t w, int32_t h) {
    picenc::Image image(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) image.Set(x, y, 200, 40, 40);
    return picenc::EncodeFull(image);
}

// Wires one interpreter to five command text windows, the shared command window and the message
// windows inside vram. Members are destroyed in reverse order of declaration, so the windows and
// vram go before the host and the pack whose pointers they were given.
class OpTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::UseHeadlessBackend();
        plat::headless::Reset();
        // The application and its settings are globals that outlive a test. Resetting them here is
        // why tests may change theApp.messageSpeed or theApp.textShown without putting them back.
        theApp.ResetToConstructed();
        theSystemData.block.effectSpeed = 0;
        dir.MakeFolder("GGD");
        dir.Write("GGD/FRAME.GG1", Solid(320, 120));
        dir.Write("GGD/ICON.GG1", Solid(64, 32));
        dir.Write("GGD/WAIT.GG1", Solid(48, 16));
        pack = std::make_unique<CGfxPackFile>(dir.Path() + "/", "GGD");
        host.gfxPack = pack.get();
        // The windows answer to this test's interpreter, not a main window's.
        auto windows = std::make_unique<CMsgWndSet>(&host, &host);
        // The raw pointer has to be taken before the move on the next line, which leaves `windows`
        // empty and makes vram the owner.
        msgWnds = windows.get();
        ASSERT_TRUE(vram.Init(std::move(windows)));
        ASSERT_NE(vram.GetMsgWnds(), nullptr);
        vram.SetGfxPack(pack.get());
        scriptHost.SetVram(&vram);

        cmdWnd = std::make_unique<CCmdWnd>(pack.get());
        for (auto& wnd : textWnd) wnd = std::make_unique<CCmdTextWnd>(theApp, pack.get());
    }
    // Runs before the members are destroyed, so a save file opened in the scratch folder is closed
    // before `dir` goes away.
    void TearDown() override { theSystemData.Close(); }

    // A fresh interpreter over `source`, with this test's command windows.
    CScriptVM& Load(const std::string& source) {
        auto scenarios = std::make_unique<MemoryScenarioSource>();
        scenarios->Add("START", tlasm::AssembleOrThrow(source));
        // Replacing host.vm destroys the interpreter of an earlier Load, and references to it
        // dangle from then on. The windows belong to the fixture and keep their state from one
        // script to the next.
        host.vm = std::make_unique<CScriptVM>(scriptHost, std::move(scenarios));
        host.vm->SetCommandWindows(cmdWnd.get(), {textWnd[0].get(), textWnd[1].get(), textWnd[2].get(),
                                                  textWnd[3].get(), textWnd[4].get()});
        // With START loaded here, the first Step() of a test already runs the first instruction of
        // its source.
        host.vm->ContinueOp(plat::NowMs());  // loads START
        return *host.vm;
    }

    // Passes as the game runs them, the windows updated each time, until the game
    // ends or `maxPasses` ran; true when it ended.
    bool Run(int maxPasses = 5000) {
        CScriptVM& vm = *host.vm;
        for (int pass = 0; pass < maxPasses; ++pass) {
            // Step() is reached only when ContinueOp reports the current instruction finished, so
            // a waiting instruction keeps the script where it is. True tells only that Step()
            // returned false; whether the game was stopped by an error has to be asked with
            // IsStopped().
            if (vm.ContinueOp(plat::NowMs()) && !vm.Step()) return true;
            vram.WndUpdateAll();
            // The clock moves 5 ms a pass, so a limit of 50 passes gives a script 250 ms and the
            // default of 5000 gives it 25 seconds.
            clock.Advance(5);
        }
        return false;
    }

    // The pointer is not checked, so `n` has to be a window the set really has.
    CMsgWnd& Wnd(int n) { return *msgWnds->Window(n); }

    plat::ManualClock clock{1000};
    test::ScopedFakeFonts fonts;
    ScratchDir dir;
    std::unique_ptr<CGfxPackFile> pack;
    // The interpreter's host: no main window, the application's settings and save file.
    CNullScriptHost scriptHost{theApp, theSystemData};
    msgwndtest::FakeWindowHost host;
    CVramManager vram;
    CMsgWndSet* msgWnds = nullptr;  // owned by vram
    std::unique_ptr<CCmdWnd> cmdWnd;
    std::unique_ptr<CCmdTextWnd> textWnd[5];
};

// ---- command windows ------------------------------------------------------------------

TEST_F(OpTextTest, CwPlacesAndSizesTheAddressedCommandWindow) {
    // The last operand is a set of bits. 7 is 1 + 2 + 4: movable, home, size. 10 is 8 + 2, and
    // with bit 0 clear the window is fixed. 9 is 8 + 1, so the window turns movable and its 50, 60
    // are not used.
    CScriptVM& vm = Load(R"(
        CW 2, 10, 20, 100, 90, 7      ; movable, home and position, size
        CW 9, 30, 40, 0, 0, 10        ; fixed, home without the move: it still goes home
        CW 255, 50, 60, 0, 0, 9       ; movable again; without bit 1 it stays where it is
        ED
    )");
    ASSERT_TRUE(Run());
    EXPECT_FALSE(vm.IsStopped());
    const CCmdTextWnd& text = *textWnd[2];
    EXPECT_TRUE(text.IsMovable());
    EXPECT_EQ(text.GetHomeX(), 10);
    EXPECT_EQ(text.GetX(), 10);
    EXPECT_EQ(text.GetY(), 20);
    EXPECT_EQ(text.GetWidth(), 100);
    EXPECT_EQ(text.GetHeight(), 90);
    // Window numbers 5 and above are the one command window.
    EXPECT_TRUE(cmdWnd->IsMovable());
    // Windows 9 and 255 are both this window, so the result mixes the two instructions: the home
    // of the first and the movability of the second.
    EXPECT_EQ(cmdWnd->GetHomeX(), 30);
    EXPECT_EQ(cmdWnd->GetX(), 30);
    EXPECT_EQ(cmdWnd->GetY(), 40);
    EXPECT_EQ(cmdWnd->GetWidth(), 0);
}

TEST_F(OpTextTest, FramesIconsWaitIconAndNameTableKeepTheirConfiguration) {
    CScriptVM& vm = Load(R"(
        CP 1, 1, "FRAME.GG1"          ; a frame sheet cuts sizes to whole cells
        CW 1, 0, 0, 100, 90, 4
        CP 7, 0, "FRAME.GG1"          ; a background gives its own size
        CW 7, 0, 0, 10, 10, 4
        CIR 7, 16, "ICON.GG1"
        CIP 7, 3, 2, 40, 50
        CIP 7, 40, 1, 1, 1            ; no item 40
        WL 0, "WAIT.GG1"
        WW 0, 5, 6, 7
        WL 3, "WAIT.GG1"
        WW 3, 0, 0, 0                 ; 0 frees the icon
        CN 1, 6
        CN 2, 0
        WL 5, "NONE"                  ; wait icons live in windows 0..4 only
        ED
    )");
    ASSERT_TRUE(Run());
    // A missing picture stops the game, as the next test shows for WL 4. Not being stopped here
    // therefore proves that WL 5 did not even look for "NONE", and that item 40 was passed over
    // quietly.
    EXPECT_FALSE(vm.IsStopped());
    EXPECT_EQ(textWnd[1]->GetFrameKind(), CNVEWnd::kFrameSheet);
    // The size asked for was 100 by 90; cutting to whole cells takes it down to 96 by 80.
    EXPECT_EQ(textWnd[1]->GetWidth(), 96);
    EXPECT_EQ(textWnd[1]->GetHeight(), 80);
    EXPECT_EQ(cmdWnd->GetFrameKind(), CNVEWnd::kFrameBackground);
    // CW 7 asked for 10 by 10 with the size bit set, but the 320 by 120 of FRAME.GG1 wins.
    EXPECT_EQ(cmdWnd->GetWidth(), 320);
    EXPECT_EQ(cmdWnd->GetHeight(), 120);
    EXPECT_EQ(cmdWnd->GetIconCellSize(), 16);
    EXPECT_EQ(cmdWnd->Item(3).active, 1);
    EXPECT_EQ(cmdWnd->Item(3).iconRow, 2);
    EXPECT_EQ(cmdWnd->Item(3).x, 40);
    EXPECT_EQ(cmdWnd->Item(3).y, 50);
    // WAIT.GG1 is 48 by 16, which makes three square frames.
    EXPECT_EQ(textWnd[0]->GetWaitIconFrames(), 3);
    EXPECT_EQ(textWnd[0]->GetWaitIconX(), 5);
    EXPECT_EQ(textWnd[0]->GetWaitIconValue(), 7);
    EXPECT_EQ(textWnd[3]->GetWaitIcon(), nullptr);
    EXPECT_EQ(textWnd[3]->GetWaitIconFrames(), 0);
    // An entry takes twice the operand of CN in bytes: 6 gives 12, and the table is 256 such
    // entries, zeroed. An operand of 0 leaves no table at all.
    EXPECT_EQ(textWnd[1]->GetNameEntrySize(), 12);
    EXPECT_EQ(textWnd[1]->GetNameTable(), std::vector<uint8_t>(256 * 12, 0));
    EXPECT_EQ(textWnd[2]->GetNameEntrySize(), 0);
    EXPECT_TRUE(textWnd[2]->GetNameTable().empty());
}

TEST_F(OpTextTest, AMissingPictureStopsTheGameWithoutAMessageOfItsOwn) {
    for (const char* line : {"CP 0, 1, \"NONE\"", "CIR 9, 16, \"NONE\"", "WL 4, \"NONE\""}) {
        SCOPED_TRACE(line);
        CScriptVM& vm = Load(std::string(line) + "\nHS 0, 1\nED\n");
        // The result is not looked at, because what matters is how the script ended: HS 0, 1 must
        // not have run, so variable 0 stays 0.
        Run();
        EXPECT_TRUE(vm.IsStopped());
        EXPECT_EQ(vm.GetVariable(0), 0);
        EXPECT_TRUE(vm.GetLastMessage().empty());
    }
    // The failed instructions must leave nothing half set. This can be asked after the loop
    // because the windows outlive the interpreters.
    EXPECT_EQ(cmdWnd->GetIconSheet(), nullptr);
    EXPECT_EQ(cmdWnd->GetIconCellSize(), 0);
    EXPECT_EQ(textWnd[0]->GetFrameKind(), CNVEWnd::kFrameNone);
}

TEST_F(OpTextTest, AFramePictureThatCannotBeUsedStopsTheGameAndSaysWhyOnStderr) {
    // A damaged picture gets no message from the pack: only stderr tells why the game ends.
    picenc::Bytes damaged = Solid(320, 120);
    // Only the first 24 bytes are kept, so the name is found in the pack but the picture cannot be
    // decoded. That separates this case from the missing name below.
    damaged.resize(24);
    dir.Write("GGD/BROKEN.GG1", damaged);
    struct Case {
        const char* line;
        const char* reason;
    } const cases[] = {
        {"CP 5, 0, \"BROKEN.GG1\"", "\"BROKEN.GG1\" is damaged"},
        {"CP 2, 1, \"NONE\"", "\"NONE\" is not in the graphics pack"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CScriptVM& vm = Load(std::string(c.line) + "\nHS 0, 1\nED\n");
        ::testing::internal::CaptureStderr();
        Run();
        // The capture has to be fetched in each round, since gtest allows only one stderr capture
        // at a time.
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(vm.IsStopped());
        EXPECT_EQ(vm.GetVariable(0), 0);
        EXPECT_NE(said.find("command-window picture " + std::string(c.reason)), std::string::npos) << said;
    }
    EXPECT_EQ(cmdWnd->GetFrameKind(), CNVEWnd::kFrameNone);
    EXPECT_EQ(cmdWnd->GetBackground(), nullptr);
}

// ---- message windows ------------------------------------------------------------------

TEST_F(OpTextTest, MessageWindowSettingsReachTheWindow) {
    theApp.messageSpeed = 80;
    // 45 characters more than the 255 that are kept.
    const std::string longName(300, 'A');
    CScriptVM& vm = Load(R"(
        WP 1, 0, "FRAME.GG1"
        WP 2, 0, "FRAME.GG1"
        WP 3, 0, "FRAME.GG1"
        WP 4, 0, "FRAME.GG1"
        WP 5, 0, "FRAME.GG1"
        WS 1, 30, 40, 7, 7, 7
        PB 1, 24
        PF 2, 1
        SETMESWNDPUTPOS 3, 600, 10, 100, 50
        SETMESWNDPUTPOS 4, 20, 470, -5, 100
        CNS 5, 3, "アキ"
    )" + std::string("OP 0x25, b:5, b:4, x:\"") +
                         longName + "\"\nED\n");
    ASSERT_TRUE(Run());
    EXPECT_EQ(Wnd(1).x, 30);
    EXPECT_EQ(Wnd(1).y, 40);
    EXPECT_EQ(Wnd(1).GetFontSize(), 24);
    // The window does not take the setting as it stands: 80 arrives as 20 after PF 2, 1, and PF 2,
    // 0 further down gives 0.
    EXPECT_EQ(Wnd(2).messageSpeed, 20);
    EXPECT_TRUE(vm.IsTextSpeedOn());
    // The operands are left, top, width and height, and the result is held to 640 by 480, not to
    // the 320 by 120 frame. 600 + 100 is cut to 640, while 10 + 50 gives 60.
    EXPECT_EQ(Corners(Wnd(3).messageRect), (std::vector<int32_t>{600, 10, 640, 60}));
    // A negative width counts as none, so right equals left at 20; 470 + 100 is cut to 480.
    EXPECT_EQ(Corners(Wnd(4).messageRect), (std::vector<int32_t>{20, 470, 20, 480}));
    ASSERT_NE(Wnd(5).charNames[3], nullptr);
    EXPECT_EQ(std::string(Wnd(5).charNames[3].get()), plat::Utf8ToCp932("アキ"));
    // A long-form name is cut to 255 bytes.
    ASSERT_NE(Wnd(5).charNames[4], nullptr);
    EXPECT_EQ(std::string(Wnd(5).charNames[4].get()), longName.substr(0, 255));

    // This ends the interpreter behind `vm`, which is why the checks below go through host.vm.
    // Window 2 is still the one set up by the first script.
    Load("PF 2, 0\nED\n");
    ASSERT_TRUE(Run());
    EXPECT_EQ(Wnd(2).messageSpeed, 0);
    EXPECT_FALSE(host.vm->IsTextSpeedOn());
}

TEST_F(OpTextTest, FontSizesAreHeldToWhatAPictureCanShow) {
    // A window draws its text at twice the size: 16000 would cost seconds and
    // hundreds of megabytes for one character.
    Load(R"(
        WP 0, 0, "FRAME.GG1"
        WP 1, 0, "FRAME.GG1"
        WP 2, 0, "FRAME.GG1"
        PB 0, 16000
        PB 1, -16000
        PB 2, 480
        ED
    )");
    ASSERT_TRUE(Run());
    EXPECT_EQ(Wnd(0).GetFontSize(), 480);
    // The limit works on the magnitude and the sign is kept.
    EXPECT_EQ(Wnd(1).GetFontSize(), -480);
    EXPECT_EQ(Wnd(2).GetFontSize(), 480);
}

TEST_F(OpTextTest, WindowNumbersOutsideTheSetEndTheInstruction) {
    // Each would otherwise wait for a window that does not exist.
    for (const char* line :
         {"PM 8, text \"あ\"", "PMP 200, text \"あ\"", "MPM 9, 0, text \"{lines}\"", "CC 8, 0, 0"}) {
        SCOPED_TRACE(line);
        CScriptVM& vm = Load(std::string(line) + "\nHS 0, 1\nED\n");
        // A waiting instruction would use up the 50 passes and make Run return false. Variable 0
        // then shows that the script went on to the next instruction.
        EXPECT_TRUE(Run(50));
        EXPECT_EQ(vm.GetVariable(0), 1);
    }
}

TEST_F(OpTextTest, ChoiceInputWithALowModeBitEndsAtOnce) {
    // Only a mode whose two low bits are clear waits for the choice to be made.
    CScriptVM& vm = Load(R"(
        CC 0, 4, 1
        HS 0, 1
        CC 0, 4, 2
        HS 1, 1
        CC 0, 4, 3
        HS 2, 1
        CC 0, 4, 0x45
        HS 3, 1
        ED
    )");
    EXPECT_TRUE(Run(50));
    // Each CC is followed by an HS of its own, so the first variable left at 0 names the mode that
    // hung. 0x45 has low bits 01, which shows that the higher bits do not bring the wait back.
    for (int32_t v = 0; v < 4; ++v) EXPECT_EQ(vm.GetVariable(v), 1) << v;
}

TEST_F(OpTextTest, ChoiceInputInModeZeroWaitsUntilAnItemIsPicked) {
    CScriptVM& vm = Load(R"(
        WP 0, 0, "FRAME.GG1"
        CSET 0, 0, 0, 0, 100, 20, "はい"
        CSET 0, 1, 0, 30, 100, 20, "いいえ"
        CWO 0, 2, 2
        CC 0, 4, 0
        HS 0, 1
        CWC 0
        ED
    )");
    // 99 is no item number, so it tells an untouched variable from a stored answer.
    vm.Variables().Set(4, 99);
    EXPECT_FALSE(Run(200)) << "the choice waits";
    EXPECT_EQ(vm.GetVariable(0), 0);
    EXPECT_EQ(vm.GetVariable(4), 99);
    // Item 1 lies at (16, 46)..(116, 66) of the window at (0, 0).
    msgWnds->OnLButtonDown(0, 20, 50);
    msgWnds->OnLButtonUp(0, 20, 50);
    // Run does not reload anything: it goes on with the same waiting CC, which now finds the pick
    // and stores the item number.
    ASSERT_TRUE(Run(200));
    EXPECT_EQ(vm.GetVariable(4), 1);
    EXPECT_EQ(vm.GetVariable(0), 1);
    EXPECT_EQ(Wnd(0).GetMode(), CMsgWnd::kModeClosed);

    // Without a choice window there is nothing to pick: no wait for good.
    CScriptVM& bare = Load("WP 0, 0, \"FRAME.GG1\"\nCC 0, 4, 0\nHS 0, 1\nED\n");
    EXPECT_TRUE(Run(50));
    EXPECT_EQ(bare.GetVariable(0), 1);
}

TEST_F(OpTextTest, MpmTypesLinesOneToThirtyOneAndIgnoresLineThirtyTwo) {
    CScriptVM& vm = Load(R"(
        WP 0, 0, "FRAME.GG1"
        WO 0
        MPM 0, 1, text "あ"
        MPM 0, 31, text "い"
        MPM 0, 32, [ff 82 a4 00]
        MPM 0, 0, text "{lines}"
        HS 0, 1
        ED
    )");
    ASSERT_TRUE(Run(2000));
    EXPECT_EQ(vm.GetVariable(0), 1);
    std::string logged;
    // `newest` is an index, so the loop includes it. Joining the entries makes the search
    // independent of how the text was split among them.
    for (uint32_t i = 0; i <= Wnd(0).newest; ++i) logged += Wnd(0).Entry(i).text;
    EXPECT_NE(logged.find("\x82\xa0"), std::string::npos);
    EXPECT_NE(logged.find("\x82\xa2"), std::string::npos);
    EXPECT_EQ(logged.find("\x82\xa4"), std::string::npos);
}

TEST_F(OpTextTest, WpPassesEmptyOrUnreadNamesAsNone) {
    // An empty part name would be looked up, and fail, if it were passed on.
    Load(
        "WP 0, 0, \"FRAME.GG1\", \"\", \"\"\nWP 1, 0, \"FRAME.GG1\"\nWP 2, 0, \"FRAME.GG1\", \"NONE\", "
        "\"\"\nED\n");
    ASSERT_TRUE(Run());
    EXPECT_NE(vram.WndGetFrameImage(0), nullptr);
    EXPECT_NE(vram.WndGetFrameImage(1), nullptr);
    // Window 2 is the counter-check: a part name that does not exist leaves the window without a
    // frame. Windows 0 and 1 have theirs, so no name was looked up for them.
    EXPECT_EQ(vram.WndGetFrameImage(2), nullptr);
}

TEST_F(OpTextTest, PmShowsItsTextAndEndsWhenTheWindowHasShownIt) {
    CScriptVM& vm = Load(R"(
        WP 0, 0, "FRAME.GG1"
        WO 0
        PM 0, text "今日はいい天気。"
        HS 0, 1
        PM 0, [ff 82 a0 82 a2]        ; raw, unpadded: its last byte is not passed
        ED
    )");
    vm.SetSkip(1);  // text at once
    ASSERT_TRUE(Run());
    EXPECT_EQ(vm.GetVariable(0), 1);
    // Without its last byte the second character is only half there, so just the first one shows.
    // The sentence of the earlier PM is no longer in the excerpt.
    EXPECT_EQ(Wnd(0).GetExcerpt(), plat::Utf8ToCp932("あ"));
}

TEST_F(OpTextTest, PmTypesTheWholeAssembledText) {
    CScriptVM& vm = Load("WP 0, 0, \"FRAME.GG1\"\nWO 0\nPM 0, text \"今日はいい天気。\"\nED\n");
    vm.SetSkip(1);
    ASSERT_TRUE(Run());
    EXPECT_EQ(Wnd(0).GetExcerpt(), plat::Utf8ToCp932("今日はいい天気。"));
}

TEST_F(OpTextTest, PmpInVoiceOnlyModeShowsNothing) {
    theApp.voiceOn = 1;
    theApp.textShown = 0;
    CScriptVM& vm = Load("WP 0, 0, \"FRAME.GG1\"\nWO 0\nPMP 0, text \"声だけ\"\nHS 0, 1\nED\n");
    ASSERT_TRUE(Run(50));
    // No skip is set here, so ending within 50 passes comes from the voice-only mode itself.
    EXPECT_EQ(vm.GetVariable(0), 1);
    EXPECT_TRUE(Wnd(0).GetExcerpt().empty());

    // The same instruction with text shown again, to prove that the empty excerpt above was due to
    // the setting and not to the script.
    theApp.textShown = 1;
    Load("WP 0, 0, \"FRAME.GG1\"\nWO 0\nPMP 0, text \"声と字\"\nED\n").SetSkip(1);
    ASSERT_TRUE(Run());
    EXPECT_EQ(Wnd(0).GetExcerpt(), plat::Utf8ToCp932("声と字"));
}

// ---- already-read blocks and flags ------------------------------------------------------

TEST_F(OpTextTest, KidsetKeepsTheFirstBlockUntilKidend) {
    CScriptVM& vm = Load("KIDSET 5\nKIDSET 9\nKIDEND\nKIDEND\nKIDSET 5\nED\n");
    // Each Step() runs one instruction, so the state can be checked between them; Run would go
    // straight through to ED.
    ASSERT_TRUE(vm.Step());
    EXPECT_TRUE(vm.IsReadBlockPending());
    EXPECT_EQ(vm.GetPendingReadBlock(), 5u);
    EXPECT_EQ(vm.GetSkipModeBits() & 2, 0);
    ASSERT_TRUE(vm.Step());  // a second KIDSET changes nothing
    EXPECT_EQ(vm.GetPendingReadBlock(), 5u);
    ASSERT_TRUE(vm.Step());
    EXPECT_FALSE(vm.IsReadBlockPending());
    // KIDEND marks only the block that was pending. Block 9 was never taken up, so it stays
    // unread.
    EXPECT_TRUE(vm.ReadBlocks().GetBit(5));
    EXPECT_FALSE(vm.ReadBlocks().GetBit(9));
    ASSERT_TRUE(vm.Step());  // KIDEND with nothing pending
    // The block was read: the read skip is on and the message skip goes off.
    vm.SetSkip(1);
    ASSERT_TRUE(vm.Step());
    EXPECT_EQ(vm.GetSkipModeBits() & 2, 2);
    EXPECT_FALSE(vm.IsSkipping(true));
}

TEST_F(OpTextTest, KidscanReportsTheFlagAndTheReadSkip) {
    CScriptVM& vm = Load("KIDSCAN 10, 3\nKIDSCAN 11, 4\nED\n");
    // The flags need a size before a bit can be set; 16 covers the flags 3 and 4 that the script
    // scans.
    ASSERT_TRUE(vm.ReadFlags().Resize(16));
    vm.ReadFlags().SetBit(3, 1);
    ASSERT_TRUE(vm.Step());
    EXPECT_EQ(vm.GetVariable(10), 1);
    vm.SetReadSkipBit(true);
    ASSERT_TRUE(vm.Step());
    // Bit 0 of the answer is the flag and bit 1 the read skip. Flag 3 was set with the skip off,
    // which gave 1; flag 4 is clear with the skip on, which gives 2.
    EXPECT_EQ(vm.GetVariable(11), 2);
    EXPECT_EQ(vm.GetSkipModeBits(), 2);
}

TEST_F(OpTextTest, KidfnThatCannotResizeShowsItsMessageAndStops) {
    // KIDFN names the highest flag, so the count is one more: 199 makes 200 flags. No array can be
    // made for this operand.
    CScriptVM& vm = Load("KIDFN 0xFFFFFFFF\nHS 0, 1\nED\n");
    Run();
    EXPECT_TRUE(vm.IsStopped());
    EXPECT_EQ(vm.GetLastMessage(), plat::Sjis(res::kMessageFlagsAllocFailed));
    EXPECT_FALSE(vm.AreMessageFlagsLoaded());
    // Flags that were never loaded must not be written out, so saving reports failure.
    EXPECT_FALSE(vm.SaveMessageFlags());
}

// Adds a real save file, so flags can pass from one interpreter to the next through the disk. The
// base SetUp has to come first, because it resets the globals; the base TearDown closes the file.
class MessageFlagsFileTest : public OpTextTest {
protected:
    void SetUp() override {
        OpTextTest::SetUp();
        ASSERT_TRUE(theSystemData.Open(dir.File("DOZIREDI.SAV").c_str()));
    }
    // Read afresh on each call, because saving may move the record.
    uint32_t Entry62() const { return theSystemData.directory[CSystemDataFile::kReadFlagsEntry].offset; }
};

TEST_F(MessageFlagsFileTest, FlagsSurviveARunAndAreReadOnlyOnce) {
    CScriptVM& first = Load("KIDFN 99\nED\n");
    ASSERT_TRUE(Run());
    ASSERT_TRUE(first.AreMessageFlagsLoaded());
    first.ReadFlags().SetBit(7, 1);
    first.ReadFlags().SetBit(99, 1);
    ASSERT_TRUE(first.SaveMessageFlags());
    // The first record saved in a new file lies right behind the header.
    EXPECT_EQ(Entry62(), CSystemDataFile::kHeaderSize);

    CScriptVM& second = Load("KIDFN 99\nKIDFN 199\nED\n");
    ASSERT_TRUE(second.Step());
    EXPECT_TRUE(second.ReadFlags().TestBit(7));
    EXPECT_TRUE(second.ReadFlags().TestBit(99));
    // A second KIDFN grows the flags but keeps what was read in this run.
    second.ReadFlags().SetBit(50, 1);
    ASSERT_TRUE(second.Step());
    EXPECT_EQ(second.ReadFlags().GetCount(), 200);
    EXPECT_TRUE(second.ReadFlags().TestBit(50));
}

TEST_F(MessageFlagsFileTest, GrownFlagsNeverReachIntoTheNextRecord) {
    // KIDFN 7 makes flags 0 to 7, exactly one byte, so the next record can begin at oldOffset + 1.
    CScriptVM& first = Load("KIDFN 7\nED\n");  // one byte of flags
    ASSERT_TRUE(Run());
    first.ReadFlags().SetBit(0, 1);
    ASSERT_TRUE(first.SaveMessageFlags());
    const uint32_t oldOffset = Entry62();
    // Another record right behind the flags.
    const std::vector<uint8_t> neighbour(16, 0xFF);
    {
        CFile file(theSystemData.GetHandle());
        ASSERT_EQ(file.Seek(oldOffset + 1, CFile::begin), int64_t(oldOffset + 1));
        ASSERT_TRUE(file.Write(neighbour.data(), uint32_t(neighbour.size())));
    }
    // Entering the neighbour in the directory is what lets the save file know where the room for
    // the old flags ends.
    ASSERT_TRUE(theSystemData.SetRecordOffset(5, oldOffset + 1));

    CScriptVM& second = Load("KIDFN 127\nED\n");
    ASSERT_TRUE(Run());
    EXPECT_TRUE(second.ReadFlags().TestBit(0));
    // 128 flags take 16 bytes but only one was saved. Reading all 16 from the old place would
    // bring in 15 bytes of 0xFF and turn flags 8 to 127 on.
    for (int32_t i = 8; i < 128; ++i) ASSERT_FALSE(second.ReadFlags().TestBit(i)) << i;
    second.ReadFlags().SetBit(120, 1);
    ASSERT_TRUE(second.SaveMessageFlags());
    // Written back in place, 16 bytes would run over the neighbour, which fills oldOffset + 1 to
    // oldOffset + 16. The record has to move behind it.
    EXPECT_GT(Entry62(), oldOffset + neighbour.size());
    CFile file(theSystemData.GetHandle());
    std::vector<uint8_t> after(neighbour.size());
    ASSERT_EQ(file.Seek(oldOffset + 1, CFile::begin), int64_t(oldOffset + 1));
    ASSERT_EQ(file.Read(after.data(), uint32_t(after.size())), after.size());
    EXPECT_EQ(after, neighbour);

    CScriptVM& third = Load("KIDFN 127\nED\n");
    ASSERT_TRUE(Run());
    EXPECT_TRUE(third.ReadFlags().TestBit(0));
    // Flag 120 is in the last of the 16 bytes, so finding it shows that the whole record is read
    // from its new place.
    EXPECT_TRUE(third.ReadFlags().TestBit(120));
}

}  // namespace
