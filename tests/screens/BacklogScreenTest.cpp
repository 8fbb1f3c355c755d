// The backlog screen over the demo's pictures and a real message-window log: it
// opens at the newest page, the keys, the wheel and the scroll bar move the first
// row, a single page closes on Down, voiceless rows refuse the replay, and a
// looping effect is silent while the backlog is open and goes on afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "graphics/VramManager.h"
#include "io/PackFile.h"
#include "platform/audio/AudioDevice.h"
#include "screens/BacklogScreen.h"
#include "screens/ScreenMgrFixture.h"
#include "sound/DSoundMgr.h"
#include "sound/SoundChannels.h"
#include "sound/SoundEffectMgr.h"
#include "support/HitMask.h"
#include "textwnd/MsgWndFixture.h"
#include "textwnd/MsgWndSet.h"
#include "tools/demo/BacklogArt.h"
#include "tools/wave/Wave.h"

using screentest::ScreenMgrFixture;

namespace {

// The channel a row's voice is replayed on. The tests ask whether it is playing to learn if a
// click or key was accepted.
constexpr int kVoiceReplay = sound_channel::kScreenVoiceTest;

// Builds a small game folder of pictures, voices and one effect, opens packs on it and hands them
// to the screen manager through host.screens. Tests then log pages, open the backlog with one
// tick, send input through mgr and read the screen's fields directly.
class BacklogScreenTest : public ::testing::Test, public ScreenMgrFixture {
protected:
    void SetUp() override {
        // The application object is global, so state left by an earlier test is cleared first.
        theApp.ResetToConstructed();
        // Chosen before sound.Init, so that no real audio device is needed.
        plat::SetAudioBackend(plat::AudioBackend::kHeadless);
        for (const tlpack::PackEntry& entry : tldemo::DrawBacklogPictures())
            dir.Write("GGD/" + entry.name, entry.data);
        dir.MakeFolder("VOICE");
        // The files take the names of the demo's line voices, which LogPages later passes to the
        // log, so a logged voice can be found in the pack.
        for (const tlpack::PackEntry& entry : tldemo::MakeLineVoices())
            dir.Write("VOICE/" + entry.name + ".WAV", entry.data);
        dir.MakeFolder("SE");
        // 2205 samples at a rate of 22050 last a tenth of a second at most, so the effect has to
        // loop to go on sounding.
        dir.Write("SE/LOOP.WAV", tlwave::PcmWave(std::vector<int16_t>(2205, 3000), 22050));
        voicePack = std::make_unique<CPackFile>(dir.Path() + "/", "VOICE");
        sePack = std::make_unique<CPackFile>(dir.Path() + "/", "SE");
        ASSERT_EQ(sound.Init(nullptr), 0);
        auto set = std::make_unique<CMsgWndSet>(&windows, &windows);
        // The plain pointer is taken before the set is moved into vram, as the unique_ptr is empty
        // afterwards.
        log = set.get();
        ASSERT_TRUE(vram.SetMsgWnds(std::move(set)));
        // The screens find their services through these pointers, so they are filled in before the
        // manager is initialised.
        host.screens.vram = &vram;
        host.screens.soundMgr = &sound;
        host.screens.voicePack = voicePack.get();
        host.screens.sePack = sePack.get();
        // The click sounds are optional: muted, they are skipped without a pack entry.
        host.screens.effectsMuted = true;
        ASSERT_TRUE(mgr->Init());
    }
    // The screens reach the sound manager and the log as they close: they go first.
    void TearDown() override { mgr.reset(); }

    CBacklogScreen& Screen() {
        // The cast relies on the kBacklog slot holding a CBacklogScreen, and on SetUp having
        // initialised the manager.
        return *static_cast<CBacklogScreen*>(mgr->GetScreen(CSysScreenMgr::kBacklog));
    }
    CDSoundMgr& DSound() { return *sound.GetDSoundMgr(); }

    // Logs `shown` pages, then the page in progress (never part of the backlog).
    // Page p speaks with the voice of the demo's line p % 3 unless it is voiceless.
    void LogPages(
        int shown, const std::function<bool(int)>& voiceless = [](int) { return false; }) {
        CMsgWnd* window = log->Window(0);
        // The bound is inclusive: LogPages(12) starts pages 0 to 12, and page 12 is the one in
        // progress, so the backlog counts 12.
        for (int p = 0; p <= shown; ++p) {
            window->SetPageStart();
            const std::string line = "page " + std::to_string(p) + "\n";
            // A null voice is what makes a row voiceless.
            const char* voice = voiceless(p) ? nullptr : tldemo::kLineVoices[p % 3].name;
            window->AppendLog(line.c_str(), 14, 0, p % 3, 0, voice);
        }
    }
    // Opens the backlog and runs its opening.
    void OpenAndRun() {
        ASSERT_TRUE(mgr->OpenBacklog());
        // A single tick is enough to take the screen from opening to running. Input is sent only
        // after that.
        TickAt(now + 10);
        ASSERT_EQ(Screen().state, CSysScreen::kRunning);
    }
    plat::POINT PointOf(int button) {
        // Looks the button up in the screen's hit mask, so clicks follow the art instead of fixed
        // coordinates. A missing button is recorded as a failure and yields a point outside the
        // screen, and the test carries on.
        const std::optional<plat::POINT> first = test::FirstPixelOf(Screen().GetHitMask(), button);
        if (!first) ADD_FAILURE() << "no button " << button;
        return first.value_or(plat::POINT{-1, -1});
    }
    void Key(uint32_t vk) {
        mgr->OnKeyDown(vk);
        mgr->OnKeyUp(vk);
    }
    // Press and release at the same point, with no tick between them.
    void Click(plat::POINT point) {
        mgr->OnLButtonDown(0, point);
        mgr->OnLButtonUp(0, point);
    }

    plat::ManualClock clock{5000};
    msgwndtest::FakeWindowHost windows;
    CVramManager vram;
    CMsgWndSet* log = nullptr;  // owned by vram
    // host belongs to a base class and is therefore constructed before this member uses its
    // settings.
    CSoundEffectMgr sound{host.screens.settings};
    std::unique_ptr<CPackFile> voicePack, sePack;
};

TEST_F(BacklogScreenTest, OpensAtTheNewestPageAndEveryControlMovesTheFirstRow) {
    LogPages(12);
    OpenAndRun();
    CBacklogScreen& screen = Screen();
    EXPECT_EQ(screen.count, 12);
    // Rows count from 0, so the newest of 12 pages is 11.
    EXPECT_EQ(screen.top, 11) << "the newest page in the first row";

    struct Step {
        const char* name;
        std::function<void()> act;
        int32_t top;
    };
    // Only x is taken from the mask; the steps choose their own heights on the bar.
    const int32_t barX = PointOf(CBacklogScreen::kButtonBar).x;
    // The steps form a chain, each starting from the row the previous one left, so their order
    // matters. The arrows and a wheel notch of 120 move one row. The page keys move five and stop
    // at the ends: 9 to 4, then 0 instead of -1; 2 to 7, then 11 instead of 12.
    const std::vector<Step> steps = {
        {"Up", [&] { Key(plat::VK_UP); }, 10},
        {"wheel up",
         [&] {
             mgr->OnMouseWheel(0, 120, plat::POINT{300, 300});
         },
         9},
        {"Page Up", [&] { Key(plat::VK_PRIOR); }, 4},
        {"Page Up at the start", [&] { Key(plat::VK_PRIOR); }, 0},
        {"wheel up at the start",
         [&] {
             mgr->OnMouseWheel(0, 120, plat::POINT{300, 300});
         },
         0},
        {"Down", [&] { Key(plat::VK_DOWN); }, 1},
        {"wheel down",
         [&] {
             mgr->OnMouseWheel(0, -120, plat::POINT{300, 300});
         },
         2},
        {"Page Down", [&] { Key(plat::VK_NEXT); }, 7},
        {"Page Down to the last", [&] { Key(plat::VK_NEXT); }, 11},
        {"Home", [&] { Key(plat::VK_HOME); }, 0},
        {"End", [&] { Key(plat::VK_END); }, 11},
        {"up button", [&] { Click(PointOf(CBacklogScreen::kButtonUp)); }, 10},
        {"down button", [&] { Click(PointOf(CBacklogScreen::kButtonDown)); }, 11},
        {"bar at its top",
         [&] {
             // Above the knob's travel, so it counts as the first page.
             Click(plat::POINT{barX, 30});
         },
         0},
        {"bar at its bottom",
         [&] {
             // Below the knob's travel, so it counts as the last page.
             Click(plat::POINT{barX, 405});
         },
         11},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(screen.top, step.top) << step.name;
        // Reaching the last row must not close the backlog, not even when Page Down is cut short
        // there. Closing takes a further move down from that row.
        EXPECT_EQ(screen.state, CSysScreen::kRunning) << step.name;
    }

    // Dragging: the knob follows the mouse while the button stays down, also off the bar.
    host.screens.leftHeld = 1;
    mgr->OnLButtonDown(0, plat::POINT{barX, 30});
    EXPECT_EQ(screen.top, 0);
    TickAt(now + 10);
    // No mouse message is sent: the drag follows the cursor position read during the tick. x 20 is
    // well off the bar, so only the height counts.
    host.cursor = plat::POINT{20, 218};
    TickAt(now + 10);
    EXPECT_EQ(screen.top, CBacklogScreen::TopForDrag(12, 218));
    // 218 is 168 below 50, half of the 336 pixels of travel, and half of 11 is 5.5, cut to 5. The
    // literal also guards against TopForDrag itself being wrong, which the line above could not
    // show.
    EXPECT_EQ(screen.top, 5);
    host.screens.leftHeld = 0;
    mgr->OnLButtonUp(0, host.cursor);
    TickAt(now + 10);

    // Past the newest page the backlog closes.
    Key(plat::VK_END);
    // The same wheel notch that scrolled earlier closes the screen here, because the last row is
    // already on top.
    mgr->OnMouseWheel(0, -120, plat::POINT{300, 300});
    EXPECT_EQ(screen.state, CSysScreen::kClosing);
}

TEST_F(BacklogScreenTest, DragAndKnobMathsStayOnThePages) {
    struct Case {
        int32_t count, mouseY, top;
    };
    // The expected rows follow (mouseY - 50) * (count - 1) / 336, rounded down and held between 0
    // and the last page. For 10 pages at 218 that is 168 * 9 / 336 = 4.5, so 4. One page or none
    // gives 0 at any height.
    for (const Case& c :
         {Case{10, 0, 0}, Case{10, 50, 0}, Case{10, 218, 4}, Case{10, 386, 9}, Case{10, 479, 9},
          Case{1, 300, 0}, Case{0, 300, 0}, Case{99, 479, 98}, Case{99, 51, 0}}) {
        EXPECT_EQ(CBacklogScreen::TopForDrag(c.count, c.mouseY), c.top)
            << c.count << " pages at y " << c.mouseY;
    }
    EXPECT_EQ(CBacklogScreen::KnobY(0, 10), 26);
    EXPECT_EQ(CBacklogScreen::KnobY(9, 10), 26 + 336);
    // 4 * 336 / 9 is 149 in whole numbers, so the knob stands at 175.
    EXPECT_EQ(CBacklogScreen::KnobY(4, 10), 26 + 4 * 336 / 9);
    // With a single page the divisor count - 1 would be 0; the knob must simply rest at its top.
    EXPECT_EQ(CBacklogScreen::KnobY(0, 1), 26);
}

TEST_F(BacklogScreenTest, WithOnePageDownWheelAndPageDownCloseAndNothingScrolls) {
    const std::vector<std::pair<const char*, std::function<void()>>> closers = {
        {"Down", [&] { Key(plat::VK_DOWN); }},
        {"wheel down",
         [&] {
             mgr->OnMouseWheel(0, -120, plat::POINT{300, 300});
         }},
        {"Page Down", [&] { Key(plat::VK_NEXT); }},
    };
    // Logged once for all rounds: closing the backlog leaves the log as it was, so every round
    // finds the same single page.
    LogPages(1);
    for (const auto& [name, close] : closers) {
        SCOPED_TRACE(name);
        OpenAndRun();
        CBacklogScreen& screen = Screen();
        EXPECT_EQ(screen.count, 1);
        EXPECT_EQ(screen.top, 0);
        for (int button :
             {CBacklogScreen::kButtonUp, CBacklogScreen::kButtonBar, CBacklogScreen::kButtonDown})
            EXPECT_EQ(screen.FilterButton(button), CSysScreen::kNoButton)
                << "no bar and no buttons: " << button;
        // Up has nowhere to go and, unlike the moves down, must leave the screen open.
        Key(plat::VK_UP);
        EXPECT_EQ(screen.state, CSysScreen::kRunning);
        close();
        EXPECT_EQ(screen.state, CSysScreen::kClosing);
        // Closing takes some ticks, and the screen must be off the stack before the next round
        // opens it again. The limit of three makes a screen that never leaves fail the check below
        // instead of looping for ever.
        for (int i = 0; i < 3 && mgr->StackTop() >= 0; ++i) TickAt(now + 10);
        EXPECT_EQ(mgr->StackTop(), -1);
    }
}

TEST_F(BacklogScreenTest, OnlyRowsWithAVoiceReplayIt) {
    // Pages 0 to 2 are in the backlog, with page 1 voiceless, and page 3 is in progress.
    LogPages(3, [](int p) { return p == 1; });
    OpenAndRun();
    CBacklogScreen& screen = Screen();
    // The backlog opens with page 2 in the first row. Home puts page 0 there, so that row and page
    // numbers agree in the checks below.
    Key(plat::VK_HOME);
    ASSERT_EQ(screen.top, 0);
    EXPECT_EQ(screen.FilterButton(0), 0);
    EXPECT_EQ(screen.FilterButton(1), CSysScreen::kNoButton) << "page 1 has no voice";
    EXPECT_EQ(screen.FilterButton(3), CSysScreen::kNoButton) << "no page in row 3";

    // The hit mask still has this button, so it is the filter that must turn the click away.
    Click(PointOf(1));
    EXPECT_FALSE(DSound().IsPlaying(kVoiceReplay));
    EXPECT_EQ(screen.lastClicked, CSysScreen::kNoButton);
    // Without voices (the application says none are available) no row replays.
    host.screens.settings.voiceAvailable = 0;
    EXPECT_EQ(screen.FilterButton(0), CSysScreen::kNoButton);
    host.screens.settings.voiceAvailable = 1;

    Click(PointOf(2));
    EXPECT_TRUE(DSound().IsPlaying(kVoiceReplay)) << "page 2's voice";
    EXPECT_TRUE(host.screens.messages.empty());

    // The keyboard reaches the first row and Enter replays it too.
    DSound().StopChannel(kVoiceReplay, 0);
    Key(plat::VK_RIGHT);
    EXPECT_EQ(screen.focus, 0);
    // Checked between press and release, because Enter replays as it goes down.
    mgr->OnKeyDown(plat::VK_RETURN);
    EXPECT_TRUE(DSound().IsPlaying(kVoiceReplay));
    mgr->OnKeyUp(plat::VK_RETURN);
}

TEST_F(BacklogScreenTest, SpeakersFoldOntoEightIconsNegativeOnesToo) {
    struct Case {
        int32_t speaker, cell;
    };
    // The cell is 10 + 3 * (speaker modulo 8), plus the second argument. Speaker 7 gives 31 and 8
    // is back at 10. Negative speakers must wrap upwards: -9 counts as 7, where C++'s % alone
    // would leave -1.
    for (const Case& c : {Case{0, 10}, Case{1, 13}, Case{7, 31}, Case{8, 10}, Case{-1, 31}, Case{-8, 10},
                          Case{-9, 31}, Case{255, 31}}) {
        EXPECT_EQ(CBacklogScreen::IconCell(c.speaker, 0), c.cell) << c.speaker;
        EXPECT_EQ(CBacklogScreen::IconCell(c.speaker, 2), c.cell + 2) << c.speaker;
    }
}

TEST_F(BacklogScreenTest, ALoopingEffectPausesWhileOpenAndTheReplayEndsWithTheBacklog) {
    LogPages(2);
    CFile* file = sePack->Open("LOOP", 1);
    ASSERT_NE(file, nullptr);
    // Loads the effect into channel 3, which the rest of the test watches.
    ASSERT_NE(sound.LoadSound(file, uint32_t(sePack->GetLength()), 3), 0);
    sePack->Close();
    DSound().Play(3, 1, 0);
    ASSERT_TRUE(DSound().IsPlaying(3));

    OpenAndRun();
    EXPECT_FALSE(DSound().IsPlaying(3)) << "silent while the backlog is read";
    // With two pages the first row holds page 1, which has a voice.
    Click(PointOf(0));
    ASSERT_TRUE(DSound().IsPlaying(kVoiceReplay));

    // Esc only begins the closing; the sounds are checked after the next tick.
    Key(plat::VK_ESCAPE);
    EXPECT_EQ(Screen().state, CSysScreen::kClosing);
    TickAt(now + 10);
    EXPECT_FALSE(DSound().IsPlaying(kVoiceReplay)) << "the replay ends with the backlog";
    EXPECT_TRUE(DSound().IsPlaying(3)) << "the loop goes on";
    // The effect must come back as a loop and not play out just once.
    EXPECT_EQ(DSound().GetLoopFlag(3), 1);
}

}  // namespace
