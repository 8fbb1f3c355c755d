// CD music through the script: the disc image in the game folder played by the
// CD instructions, heard in the game's mixed output, its position read back, the
// sample-rate change survived and the end answered by the main window.
#include <gtest/gtest.h>

#include "platform/WindowSystem.h"
#include "platform/headless/Headless.h"
#include "sound/CDAudio.h"
#include "sound/MixerControl.h"
#include "support/SoundGameFixture.h"
#include "tools/demo/DemoCd.h"

using soundgame::SoundGameTest;

namespace {

constexpr double kTrack2 = 392, kTrack3 = 587;

class CdScenarioTest : public SoundGameTest {
protected:
    void WriteDisc() {
        std::string error;
        ASSERT_TRUE(tldemo::WriteCdImage(
            game, "DISC", {{false, {}}, {true, {{kTrack2, 4500}}}, {true, {{kTrack3, 3000}}}}, error))
            << error;
    }
    CCDAudio* Cd() const { return g_pGameWnd->GetCd(); }
    CMixerVolume& Mixer() const { return *g_pGameWnd->GetMixer(); }
    // A pass that also delivers what was posted to the window (the CD's notices)
    // and lets the CD voice catch up with the output.
    // The window's own start-up messages (its activation) come first, as in a
    // running game.
    bool Step() {
        plat::WindowSystem& ws = plat::WindowSystem::Get();
        plat::WindowSystem::Entry entry;
        ws.PumpBackend(true);
        while (ws.Take(&entry)) ws.Dispatch(entry);
        const bool ok = Pass();
        if (CBgmStream* voice = Cd()->GetVoice()) voice->WaitForRefills(2000);
        return ok;
    }
};

TEST_F(CdScenarioTest, TrackPlaysOnAcrossARateChangeAndEndsOnce) {
    WriteDisc();
    StartWith(
        "DAP 2, 0, 0\n"
        "ATIMES 1000\n"
        "AWAIT\n"
        "BGMGETPOS 1, 5\n"
        "SETSMPRATE 1\n"
        "HS 1, 1\n"
        "ATIMES 500\n"
        "AWAIT\n"
        "BGMGETPOS 1, 6\n"
        "HS 2, 1\n"
        "loop: JP loop\n");
    for (int i = 0; i < 400 && vm->GetVariable(5) == 0; ++i) ASSERT_TRUE(Step());
    EXPECT_NEAR(vm->GetVariable(5), 1000, 80) << "the track's position after a second";
    EXPECT_GT(Share(kTrack2, 200, 600), 0.8);
    heard.clear();
    for (int i = 0; i < 400 && vm->GetVariable(1) == 0; ++i) ASSERT_TRUE(Step());
    ASSERT_EQ(vm->GetVariable(1), 1);
    EXPECT_EQ(Channels()->GetRateIndex(), 1);
    ASSERT_TRUE(Cd()->IsPlaying()) << "the CD voice came back with the device";
    heard.clear();
    for (int i = 0; i < 400 && vm->GetVariable(2) == 0; ++i) ASSERT_TRUE(Step());
    EXPECT_NEAR(vm->GetVariable(6), 1500, 100) << "the position went on from where it was";
    EXPECT_GT(Share(kTrack2, 100, 300), 0.8) << "heard at the new rate";
    // The track stops two seconds short of its end; the window closes the player.
    for (int i = 0; i < 150 && Cd()->IsPlaying(); ++i) ASSERT_TRUE(Step());
    EXPECT_FALSE(Cd()->IsPlaying());
    EXPECT_FALSE(Cd()->IsOpen());
    EXPECT_LT(heard.size() * 1000 / Rate(), 2000u) << "the last two seconds were not played";
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(Step());
    const uint32_t end = uint32_t(heard.size() * 1000 / Rate());
    EXPECT_LT(Rms(end - 350, 300), 50.0) << "nothing starts again";
}

TEST_F(CdScenarioTest, TheGameInTheBackgroundHoldsTheTrack) {
    WriteDisc();
    StartWith("DAP 2, 0, 0\nloop: JP loop\n");
    for (int i = 0; i < 25; ++i) ASSERT_TRUE(Step());
    ASSERT_TRUE(Cd()->IsPlaying());
    plat::headless::ScheduleFocus(clock->Now(), false);
    ASSERT_TRUE(Step());
    EXPECT_TRUE(Cd()->IsPaused());
    heard.clear();
    for (int i = 0; i < 25; ++i) ASSERT_TRUE(Step());
    EXPECT_LT(Rms(100, 300), 50.0) << "silent in the background";
    plat::headless::ScheduleFocus(clock->Now(), true);
    ASSERT_TRUE(Step());
    ASSERT_TRUE(Cd()->IsPlaying());
    uint32_t ms = 0;
    ASSERT_TRUE(Cd()->GetPositionMs(&ms));
    EXPECT_NEAR(double(ms), 500, 60) << "the track held where it was";
    heard.clear();
    for (int i = 0; i < 25; ++i) ASSERT_TRUE(Step());
    EXPECT_GT(Share(kTrack2, 100, 300), 0.8);
}

TEST_F(CdScenarioTest, MusicNameWithoutWaveMusicPlaysItsTrackAndFadesOut) {
    WriteDisc();
    std::filesystem::remove_all(game + "/WMSC");  // no wave-music kind: names are CD tracks
    StartWith(
        "ML \"M03\", 0\n"
        "ATIMES 800\n"
        "AWAIT\n"
        "MF 400\n"
        "HS 1, 1\n"
        "loop: JP loop\n");
    for (int i = 0; i < 400 && vm->GetVariable(1) == 0; ++i) ASSERT_TRUE(Step());
    ASSERT_EQ(vm->GetVariable(1), 1);
    EXPECT_EQ(Cd()->GetCurrentTrack(), 3);
    EXPECT_GT(Share(kTrack3, 200, 500), 0.8);
    EXPECT_TRUE(Cd()->IsFading());
    // The fade's end reaches the window, which closes the player.
    for (int i = 0; i < 200 && Cd()->IsOpen(); ++i) ASSERT_TRUE(Step());
    EXPECT_FALSE(Cd()->IsOpen());
    EXPECT_EQ(Mixer().GetLevel(2), 0);
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(Step());
    const uint32_t end = uint32_t(heard.size() * 1000 / Rate());
    EXPECT_LT(Rms(end - 150, 100), 50.0);
}

}  // namespace
