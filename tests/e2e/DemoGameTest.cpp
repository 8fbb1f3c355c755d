// The demo game played through headless, as a player would: the title, the
// story typed in its window, each path of the choice, the save and the load
// through EXT, music and a sound effect, and the end.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ConfirmScreenFixture.h"
#include "GameFixture.h"
#include "script/ScriptVM.h"
#include "support/ScratchDir.h"
#include "tools/demo/DemoBuilder.h"
#include "tools/demo/DemoSound.h"

namespace {

namespace fs = std::filesystem;
using e2e::GameFixture;

constexpr int kOpPM = 0x2B;
// The choice's bell rings on this channel; the path depends on whether it still
// rings at the click.
constexpr int kBellChannel = 4;

// Variables and flags of the demo's scenarios (demo/scenario/START.tls).
enum DemoVar {
    kStars = 10,
    kChoice = 20,
    kPath = 21,
    kWishes = 22,
    kSaved = 30,
    kAfterSave = 31,
    kLoaded = 32,
    kEnd = 40,
    kBellAtClick = 29
};

constexpr int kStoryX = 320, kStoryY = 400;

class DemoGameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        built_ = new ScratchDir();
        std::string error;
        ok_ = tldemo::BuildGame(TALELOOM_SOURCE_DIR "/demo", built_->File("demo-game"), error);
        error_ = error;
    }
    static void TearDownTestSuite() {
        delete built_;
        built_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(ok_) << error_;
        fs::copy(built_->File("demo-game"), run_.File("game"), fs::copy_options::recursive);
        harness_ = std::make_unique<GameFixture>(run_.File("game"));
        ASSERT_TRUE(harness_->Start());
    }
    void TearDown() override { harness_.reset(); }

    GameFixture& H() { return *harness_; }

    bool WaitsForClick() {
        const int op = H().CurrentOp();
        return (op <= CScriptVM::kWaitClick && op >= CScriptVM::kWaitClickOnly) || op == kOpPM;
    }
    // Plays on, clicking whenever the game waits for the player, until `done`. For
    // the second path of the choice the player lets the bell fade before clicking.
    bool PlayUntil(const std::function<bool()>& done, int choice = 0, uint32_t limitMs = 60000) {
        uint32_t nextClick = 0;
        return H().RunUntil(
            [&] {
                if (done()) return true;
                const bool holding = choice == 1 && H().IsChannelPlaying(kBellChannel);
                // The question whether to end the game here is answered no.
                if (const auto no = e2e::ConfirmButton(1); no && plat::headless::PendingEvents() == 0 &&
                                                           plat::TimeDiff(H().Elapsed(), nextClick) >= 0) {
                    H().Click(H().Elapsed() + 20, no->x, no->y);
                    nextClick = H().Elapsed() + 200;
                    return false;
                }
                if (!holding && WaitsForClick() && plat::headless::PendingEvents() == 0 &&
                    plat::TimeDiff(H().Elapsed(), nextClick) >= 0) {
                    H().Click(H().Elapsed() + 20, kStoryX, kStoryY);
                    nextClick = H().Elapsed() + 200;
                }
                return false;
            },
            limitMs);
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

    static ScratchDir* built_;
    static bool ok_;
    static std::string error_;
    ScratchDir run_;
    std::unique_ptr<GameFixture> harness_;
};

ScratchDir* DemoGameTest::built_ = nullptr;
bool DemoGameTest::ok_ = false;
std::string DemoGameTest::error_;

TEST_F(DemoGameTest, TitleWaitsForAClickThenTheStoryIsTypedInItsWindow) {
    H().RunUntil(500);
    EXPECT_EQ(H().CurrentOp(), CScriptVM::kWaitClick) << "the title waits for a click";
    // The title's night sky at the top, its golden title in the middle.
    const auto sky = H().MeanColour(0, 0, 640, 40);
    EXPECT_LT(sky[0], 60);
    EXPECT_GT(sky[2], sky[0]);
    EXPECT_GT(BrightPixels(150, 170, 340, 50), 0) << "the title text";
    EXPECT_EQ(BrightPixels(118, 340, 490, 60), 0) << "no message window yet";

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
    ASSERT_TRUE(PlayUntil([&] { return H().Vm().IsEndReached() || H().Variable(kEnd) == 1; }, choice))
        << "stuck at op " << H().CurrentOp() << " in " << H().Vm().GetScenarioName();
    EXPECT_FALSE(H().Vm().IsStopped()) << H().Vm().GetLastMessage();
    EXPECT_EQ(H().Variable(kStars), 7);
    EXPECT_EQ(H().Variable(kChoice), choice);
    EXPECT_EQ(H().Variable(kBellAtClick) != 0, choice == 0) << "the bell's position at the click";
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
    ASSERT_TRUE(PlayUntil([&] { return H().Vm().IsEndReached(); }, choice, 10000));
    EXPECT_TRUE(H().MessageBoxes().empty());

    // Heard: the theme from the title on, the chime, the ending's note.
    EXPECT_GT(PeakShare(tldemo::kThemeRootHz), 0.1);
    EXPECT_GT(PeakShare(tldemo::kChimeHz), 0.3);
    EXPECT_GT(PeakShare(tldemo::kBellHz), 0.3);
    EXPECT_GT(PeakShare(tldemo::kEndingHz), 0.3);
}

INSTANTIATE_TEST_SUITE_P(Choice, DemoPathTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 0 ? std::string("StayOnTheHill") : std::string("GoHome");
                         });

}  // namespace
