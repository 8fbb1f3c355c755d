// The demo's CD scene played headless: the theme gives way to the demo's own disc
// image, whose two tracks are heard one after the other in the mixed output, and
// the theme comes back once the disc has faded out.
#include <gtest/gtest.h>

#include "DemoFixture.h"
#include "game/GameWnd.h"
#include "sound/CDAudio.h"
#include "tools/demo/DemoCd.h"
#include "tools/demo/DemoSound.h"

namespace {

constexpr int kTrack2Started = 70, kTrack2Position = 71, kTrack3Started = 72, kDiscDone = 73;

class CdSceneGameTest : public e2e::DemoFixture {};

TEST_F(CdSceneGameTest, TracksAreHeardInTurnThenTheThemeReturns) {
    // Times are taken on the output heard so far, which starts once the device is up.
    const auto heardMs = [&] { return uint32_t(uint64_t(H().Heard().size()) * 1000 / H().AudioRate()); };
    uint32_t track2 = 0, asked = 0, track3 = 0, done = 0;
    ASSERT_TRUE(PlayUntil([&] {
        if (!track2 && H().Variable(kTrack2Started) == 1) track2 = heardMs();
        if (!asked && H().Variable(kTrack2Position) != 0) asked = heardMs();
        if (!track3 && H().Variable(kTrack3Started) == 1) track3 = heardMs();
        if (!done && H().Variable(kDiscDone) == 1) done = heardMs();
        return done != 0;
    })) << "the CD scene was not reached or did not end";
    H().RunUntil(H().Elapsed() + 1500);

    EXPECT_NEAR(H().Variable(kTrack2Position), double(asked - track2), 60) << "BGMGETPOS on the CD";
    const double hz2 = tldemo::kCdTrack2Hz, hz3 = tldemo::kCdTrack3Hz;
    // Track 2 alone, then track 3 alone once its fade-in has risen.
    EXPECT_GT(H().ToneShare(hz2, track2 + 200, 600), 0.5);
    EXPECT_LT(H().ToneShare(hz3, track2 + 200, 600), 0.05);
    EXPECT_GT(H().ToneShare(hz3, track3 + 600, 800), 0.5);
    EXPECT_LT(H().ToneShare(hz2, track3 + 600, 800), 0.05);
    // After the fade-out the disc is silent and closed; the theme plays again.
    EXPECT_LT(H().ToneShare(hz3, done + 200, 600), 0.05);
    EXPECT_FALSE(g_pGameWnd->GetCd()->IsOpen());
    EXPECT_GT(H().ToneShare(tldemo::kThemeRootHz, done + 300, 1000), 0.02);
    EXPECT_GT(H().Rms(done + 300, 1000), 100.0);
}

}  // namespace
