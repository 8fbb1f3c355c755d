// A scenario with music, an awaited sound effect and an awaited voice, played
// through the interpreter, the main window's update and the sound manager on the
// headless audio device: the output holds the tones in the order the script asks.
#include <gtest/gtest.h>

#include "support/SoundGameFixture.h"

using soundgame::SoundGameTest;
using soundgame::ToneWave;

namespace {

constexpr double kMusicA = 330, kMusicB = 550, kEffect = 880, kVoice = 1320;

class SoundScenarioTest : public SoundGameTest {};

TEST_F(SoundScenarioTest, MusicEffectAndVoiceAreHeardInOrder) {
    // The music piece: half a second of each tone, looped.
    WriteOgg("WMSC/THEME.ogg", {{kMusicA, 500}, {kMusicB, 500}});
    WriteSound("SE/CHIME", ToneWave({{kEffect, 1500}}));
    WriteSound("VOICE/HELLO", ToneWave({{kVoice, 600}}));
    StartWith(
        "ML \"THEME.ogg\", 0\n"
        "SER \"CHIME\", 3\n"
        "SEP 3, 0\n"  // waits for the effect's end
        "HS 1, 1\n"
        "MS\n"
        "PCML \"HELLO\"\n"
        "PCMON 0\n"  // waits for the voice's end
        "HS 2, 1\n"
        "loop: JP loop\n");
    int passes = 0;
    while (vm->GetVariable(2) == 0 && passes < 400) {
        ASSERT_TRUE(Pass());
        ++passes;
    }
    ASSERT_EQ(vm->GetVariable(2), 1) << "the scenario did not reach its end";
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(Pass());

    // The effect started after two passes (40 ms) and lasts 1.5 s; the music
    // started after the first pass.
    struct Window {
        uint32_t from, length;
        double present[2];
        double absent[2];
    } windows[] = {
        {100, 400, {kMusicA, kEffect}, {kMusicB, kVoice}},
        {560, 400, {kMusicB, kEffect}, {kMusicA, kVoice}},
        {1060, 400, {kMusicA, kEffect}, {kMusicB, kVoice}},  // the loop seam passed
        {1700, 400, {kVoice, kVoice}, {kMusicA, kEffect}},   // music stopped, voice alone
    };
    for (const Window& w : windows) {
        for (double hz : w.present) EXPECT_GT(Share(hz, w.from, w.length), 0.3) << hz << " Hz at " << w.from;
        for (double hz : w.absent) EXPECT_LT(Share(hz, w.from, w.length), 0.02) << hz << " Hz at " << w.from;
    }
    // After the voice the game is silent.
    const uint32_t end = uint32_t(heard.size() * 1000 / Rate());
    EXPECT_LT(Rms(end - 150, 100), 50.0);
    EXPECT_LT(Share(kMusicB, 1700, 400), 0.02);
}

// The music's fade-out keeps to the game's clock, which here runs far ahead of
// the steady clock: heard falling at first, silent once its 300 ms are over.
TEST_F(SoundScenarioTest, MusicFadeOutEndsOnTheGamesClock) {
    WriteOgg("WMSC/THEME.ogg", {{kMusicA, 1000}});
    StartWith(
        "ML \"THEME.ogg\", 0\n"
        "ATIMES 400\n"
        "AWAIT\n"
        "MF 300\n"
        "HS 1, 1\n"
        "loop: JP loop\n");
    for (int i = 0; i < 100 && vm->GetVariable(1) == 0; ++i) ASSERT_TRUE(Pass());
    ASSERT_EQ(vm->GetVariable(1), 1);
    const uint32_t fadeAt = uint32_t(heard.size() * 1000 / Rate());
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(Pass());
    EXPECT_GT(Share(kMusicA, fadeAt - 200, 200), 0.8) << "the music before the fade";
    const double before = Rms(fadeAt - 200, 200), early = Rms(fadeAt, 100), late = Rms(fadeAt + 160, 100);
    EXPECT_GT(early, before * 0.5) << "the fade has only begun";
    EXPECT_LT(late, early * 0.6) << "half-way the music is lower";
    EXPECT_LT(Rms(fadeAt + 360, 400), 50.0) << "silent once the fade is over";
}

}  // namespace
