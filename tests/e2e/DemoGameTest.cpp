// The demo game played through headless, as a player would: the title, the
// story typed in its window, each path of the choice picked in the window, the
// multi-line passage, the save and the load through EXT, music and a sound
// effect, and the end; once with the mouse and once with the keyboard alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "DemoFixture.h"
#include "game/GameWnd.h"
#include "graphics/Surface.h"
#include "graphics/VramManager.h"
#include "platform/Input.h"
#include "platform/audio/AudioDevice.h"
#include "script/ScriptVM.h"
#include "sound/MixerControl.h"
#include "support/ScratchDir.h"
#include "tools/demo/DemoBuilder.h"
#include "tools/demo/DemoSound.h"

namespace {

using namespace e2e;

// Variables and flags of the demo's scenarios (demo/scenario/START.tls).
enum DemoVar {
    kStars = 10,
    kChoice = 20,
    kPath = 23,
    kWishes = 22,
    kSaved = 30,
    kAfterSave = 31,
    kLoaded = 32,
    kEnd = 40,
};

class DemoGameTest : public DemoFixture {
protected:
    void SetUp() override {
        // The demo is mixed for music at half: a player whose own wave-out level is
        // at half (without a MIDI output the music level follows that line).
        plat::MixerLines::Instance().SetValue(
            plat::MixerLines::kWaveOut, CMixerVolume::LevelToValue(128, 0, plat::MixerLines::kMaxValue));
        DemoFixture::SetUp();
    }
    void TearDown() override {
        DemoFixture::TearDown();
        plat::MixerLines::Instance().SetValue(plat::MixerLines::kWaveOut, plat::MixerLines::kMaxValue);
    }

    // Near-white pixels in a rectangle of the frame: typed text.
    int BrightPixels(int x, int y, int w, int h) {
        int n = 0;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) {
                const uint32_t p = H().Pixel(i, j);
                if (((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) > 200) ++n;
            }
        return n;
    }
    // The largest share of a tone in any 100 ms window of the output.
    double PeakShare(double hz) {
        double best = 0;
        const uint32_t total = uint32_t(uint64_t(H().Heard().size()) * 1000 / H().AudioRate());
        for (uint32_t t = 0; t + 100 <= total; t += 50) best = std::max(best, H().ToneShare(hz, t, 100));
        return best;
    }
};

TEST_F(DemoGameTest, TitleWaitsForAClickThenTheStoryIsTypedInItsWindow) {
    // Start on the title screen; the night's card fades in from black, then waits.
    ASSERT_TRUE(PassTitle()) << "the title screen";
    ASSERT_TRUE(H().RunUntil([&] { return H().CurrentOp() == CScriptVM::kWaitClick; }, 3000))
        << "the card waits for a click";
    // The title's night sky at the top, its golden title in the middle.
    const auto sky = H().MeanColour(0, 0, 640, 40);
    EXPECT_LT(sky[0], 60);
    EXPECT_GT(sky[2], sky[0]);
    EXPECT_GT(BrightPixels(150, 170, 340, 50), 0) << "the title text";
    EXPECT_GT(BrightPixels(272, 258, 100, 24), 20) << "the plays counted on the title";
    EXPECT_EQ(BrightPixels(118, 340, 490, 60), 0) << "no message window yet";

    H().RunUntil(H().Elapsed() + 300);  // the music has started streaming
    H().Click(H().Elapsed() + 10, kStoryX, kStoryY);
    ASSERT_TRUE(H().RunUntil([&] { return H().CurrentOp() == kOpPM; }, 5000)) << "the first message";
    ASSERT_EQ(H().Variable(kStars), 0) << "the first message is not shown";
    // Typed one character at a time: more text shows while the same message runs.
    const int early = BrightPixels(128, 340, 480, 124);
    const auto inFirstMessage = [&] { return H().CurrentOp() == kOpPM && H().Variable(kStars) == 0; };
    ASSERT_TRUE(H().RunUntil(
        [&] { return !inFirstMessage() || BrightPixels(128, 340, 480, 124) > early + 50; }, 3000));
    EXPECT_TRUE(inFirstMessage()) << "the message ended before its text was typed";
    H().RunUntil(H().Elapsed() + 1500);
    EXPECT_TRUE(inFirstMessage()) << "the message waits for a click";
    EXPECT_GT(BrightPixels(128, 340, 480, 124), 400) << "the first line is typed in the frame";
    // The frame: dark blue over the dusk picture.
    const auto frame = H().MeanColour(400, 440, 100, 20);
    EXPECT_GT(frame[2], frame[0]);
    EXPECT_TRUE(H().MessageBoxes().empty());
}

class DemoPathTest : public DemoGameTest, public ::testing::WithParamInterface<int> {};

TEST_P(DemoPathTest, EachPathSavesLoadsAndReachesTheEnd) {
    const int choice = GetParam();
    ASSERT_TRUE(
        PlayUntil([&] { return H().Vm().IsEndReached() || H().Variable(kEnd) == 1; }, {.choice = choice}))
        << "stuck at op " << H().CurrentOp() << " in " << H().Vm().GetScenarioName();
    EXPECT_FALSE(H().Vm().IsStopped()) << H().Vm().GetLastMessage();
    EXPECT_EQ(H().Variable(kStars), 7);
    EXPECT_EQ(H().Variable(kChoice), choice);
    EXPECT_EQ(H().Variable(kPath), choice + 1);
    EXPECT_EQ(H().Flag(1), choice == 0);
    EXPECT_EQ(H().Flag(2), choice == 1);
    EXPECT_EQ(H().Variable(kWishes), choice == 0 ? 3 : 1) << "the sub-scenario ran and returned";
    // The save kept the state before the change; the load brought it back through LOAD.
    EXPECT_EQ(H().Variable(kSaved), 1);
    EXPECT_EQ(H().Variable(kAfterSave), 0);
    EXPECT_EQ(H().Variable(kLoaded), 1);
    EXPECT_EQ(H().Vm().GetScenarioName(), "ENDING");
    ASSERT_NE(H().Vm().GetSlotSectionOffset(0, 7), 0u) << "slot 0 holds the saved game";
    H().Vm().CopySlotVariables(90, 0, kPath, 1);
    EXPECT_EQ(H().Variable(90), choice + 1) << "the saved record holds the path";
    EXPECT_GT(H().SaveFile().size(), size_t(H().Vm().GetSlotSectionOffset(0, 7)));

    // The ending's dawn sky, then the last click ends the game.
    const auto sky = H().MeanColour(0, 0, 640, 40);
    EXPECT_GT(sky[2], 180);
    ASSERT_TRUE(PlayUntil([&] { return H().Vm().IsEndReached(); }, {.choice = choice, .limitMs = 10000}));
    EXPECT_TRUE(H().MessageBoxes().empty());

    // Heard: the theme from the title on, the chime, the ending's note.
    EXPECT_GT(PeakShare(tldemo::kThemeRootHz), 0.1);
    EXPECT_GT(PeakShare(tldemo::kChimeHz), 0.3);
    EXPECT_GT(PeakShare(tldemo::kBellHz), 0.3);
    EXPECT_GT(PeakShare(tldemo::kEndingHz), 0.3);
}

// The sky shown after the wish (demo/scenario/SKYSHOW.tls): each effect keeps its
// instruction over many passes, its frames change, and it ends on its picture.
TEST_F(DemoGameTest, TheSkyShowPlaysEachEffectThroughToItsPicture) {
    enum ShowVar { kWipe = 60, kRule, kDissolve, kQuake, kStarFrame, kScroll, kBack };
    constexpr int kOpGP = 0x57, kOpGGE = 0x60, kOpGV = 0x63, kOpGSCRL = 0x62;
    const auto inShow = [&] { return H().Vm().GetScenarioName() == "SKYSHOW"; };
    // The window shows slot `slot`'s picture at sample points away from any window.
    const auto shows = [&](int slot) {
        const CSurface* picture = g_pGameWnd->GetVram()->GetSlot(slot);
        if (!picture) return false;
        for (int y = 20; y < 300; y += 70) {
            for (int x = 30; x < 640; x += 150) {
                const uint8_t* p = picture->GetBits() + int64_t(y) * picture->GetStride() + int64_t(x) * 4;
                const uint32_t want = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
                if (H().Pixel(x, y) != want) return false;
            }
        }
        return true;
    };
    // Plays to the effect, watches it over `passes` passes, then to its end.
    const auto effect = [&](int op, int doneVar, const char* what) {
        ASSERT_TRUE(PlayUntil([&] { return inShow() && H().CurrentOp() == op; })) << what;
        std::set<std::vector<uint32_t>> frames;
        int inProgress = 0;
        ASSERT_TRUE(H().RunUntil(
            [&] {
                if (H().CurrentOp() == op) ++inProgress;
                frames.insert(H().Frame());
                return H().Variable(doneVar) == 1;
            },
            5000))
            << what;
        EXPECT_GT(inProgress, 20) << what << ": the instruction stayed in progress";
        EXPECT_GT(frames.size(), size_t(5)) << what << ": its frames moved";
    };

    effect(kOpGP, kWipe, "the wipe");
    EXPECT_TRUE(shows(1)) << "the night after the wipe";
    effect(kOpGGE, kRule, "the rule transition");
    EXPECT_TRUE(shows(1)) << "the dusk after the rule transition";
    effect(kOpGP, kDissolve, "the dissolve");
    EXPECT_TRUE(shows(1)) << "the night after the dissolve";

    // The quake: the star twinkles meanwhile (its frames reach v64).
    ASSERT_TRUE(PlayUntil([&] { return inShow() && H().CurrentOp() == kOpGV; }));
    std::set<int32_t> starFrames;
    ASSERT_TRUE(H().RunUntil(
        [&] {
            starFrames.insert(H().Variable(kStarFrame));
            return H().Variable(kQuake) == 1;
        },
        5000));
    EXPECT_GE(starFrames.size(), size_t(3)) << "the star's frames";
    EXPECT_TRUE(shows(0)) << "the picture back in place after the quake";

    // The scroll starts in the night at the top of the tall sky and ends at the dawn.
    ASSERT_TRUE(PlayUntil([&] { return inShow() && H().CurrentOp() == kOpGSCRL; }));
    const auto top = H().MeanColour(0, 200, 100, 20);
    EXPECT_GT(top[2], top[0] + 20) << "night blue at the start";
    effect(kOpGSCRL, kScroll, "the scroll");
    const auto bottom = H().MeanColour(0, 200, 100, 20);
    EXPECT_GT(bottom[0], top[0] + 80) << "the dawn's warm sky at the end";
    EXPECT_GT(bottom[0], bottom[2]);

    effect(kOpGP, kBack, "the crossfade back");
    EXPECT_TRUE(shows(1)) << "the night after the crossfade";
    EXPECT_TRUE(H().MessageBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Choice, DemoPathTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 0 ? std::string("StayOnTheHill") : std::string("GoHome");
                         });

TEST_F(DemoGameTest, TheChoiceIsShownInTheWindowAndWaitsForItsItem) {
    ASSERT_TRUE(PlayUntil([&] { return H().CurrentOp() == kOpCC; })) << "op " << H().CurrentOp();
    H().RunUntil(H().Elapsed() + 3000);
    EXPECT_EQ(H().CurrentOp(), kOpCC) << "the choice waits";
    // Both items are drawn on their rows; a click beside them picks nothing.
    EXPECT_GT(BrightPixels(168, 376, 360, 24), 100);
    EXPECT_GT(BrightPixels(168, 410, 360, 24), 100);
    H().Click(H().Elapsed() + 10, 600, 300);
    H().RunUntil(H().Elapsed() + 500);
    EXPECT_EQ(H().CurrentOp(), kOpCC);
    H().Click(H().Elapsed() + 10, kItemX, kItemY[1]);
    ASSERT_TRUE(H().RunUntil([&] { return H().CurrentOp() != kOpCC; }, 2000));
    EXPECT_EQ(H().Variable(kChoice), 1);
}

TEST_F(DemoGameTest, TheMultiLinePassageTypesItsLinesAndWaitsForAClick) {
    ASSERT_TRUE(PlayUntil([&] { return H().CurrentOp() == kOpMPM; })) << "op " << H().CurrentOp();
    // The window slid out and back in before the passage; its lines come one
    // below the other from the top of the message area (y 340, 20 pixels apart).
    H().RunUntil(H().Elapsed() + 3000);
    ASSERT_EQ(H().CurrentOp(), kOpMPM) << "the passage waits for a click";
    for (int line = 0; line < 3; ++line)
        EXPECT_GT(BrightPixels(140, 340 + 24 * line, 300, 20), 60) << "line " << line + 1;
    H().Click(H().Elapsed() + 10, kStoryX, kStoryY);
    ASSERT_TRUE(H().RunUntil([&] { return H().CurrentOp() != kOpMPM; }, 3000));
    EXPECT_TRUE(H().RunUntil([&] { return H().Vm().GetScenarioName() == "WISH"; }, 3000))
        << "the sub-scenario returned and the night scene began";
}

TEST_F(DemoGameTest, TheKeyboardAlonePlaysThroughTheChoiceAndThePassage) {
    ASSERT_TRUE(
        PlayUntil([&] { return H().Vm().IsEndReached(); }, {.choice = 1, .keys = true, .limitMs = 90000}))
        << "stuck at op " << H().CurrentOp() << " in " << H().Vm().GetScenarioName();
    EXPECT_EQ(H().Variable(kChoice), 1);
    EXPECT_EQ(H().Variable(kPath), 2);
    EXPECT_TRUE(H().MessageBoxes().empty());
}

}  // namespace
