// The sound, music and movie instructions in a running headless game: selectors and
// channel numbers, what waits and what ends at once, the voice and its kept name,
// positions, levels, the output-rate change and the background.
#include <gtest/gtest.h>

#include <climits>

#include "game/GameApp.h"
#include "game/GameWnd.h"
#include "platform/Input.h"
#include "platform/Sjis.h"
#include "platform/headless/Headless.h"
#include "res/SoundOpText.h"
#include "script/GameFlags.h"
#include "support/SoundGameFixture.h"

using soundgame::SoundGameTest;
using soundgame::ToneWave;

namespace {

constexpr int kSepOpcode = 0x75;
constexpr int kPcmonOpcode = 0x77;

class OpSoundTest : public SoundGameTest {
protected:
    void SetUp() override {
        SoundGameTest::SetUp();
        WriteSound("SE/BEEP", ToneWave({{880, 200}}));
        WriteSound("SE/BROKEN", "RIFF\x04\0\0\0WAVE");
        WriteSound("VOICE/V1", ToneWave({{1320, 300}}));
        WriteSound("VOICE/V2", ToneWave({{660, 300}}));
        WriteOgg("WMSC/MUSIC.ogg", {{330, 1000}});
    }
};

TEST(ParseFirstNumberTest, TakesTheFirstRunOfDigits) {
    const std::pair<const char*, int> cases[] = {
        {"TRACK01", 1}, {"12AB34", 12}, {"a7b8", 7}, {"none", 0}, {"", 0}, {"x99999999999", INT_MAX},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(CScriptVM::ParseFirstNumber(text), value) << text;
    EXPECT_EQ(CScriptVM::ParseFirstNumber(nullptr), 0);
}

TEST_F(OpSoundTest, SelectorsChooseChannelLoopAndWait) {
    StartWith(
        "SER \"BEEP\", 6\n"
        "SEP 70, 0\n"  // channel 6 in a loop, ends at once
        "g1: IF v9 < 1 goto g1\n"
        "SED 6\n"
        "SER \"BEEP\", 38\n"  // channel 6 again: 38 mod 32
        "SEP 6, 0\n"          // once, awaited
        "HS 1, 1\n"
        "SER \"BEEP\", -3\n"  // nothing
        "loop: JP loop\n");
    Steps(2);
    EXPECT_EQ(vm->GetCurrentOp(), CScriptVM::kWaitIdle);
    EXPECT_EQ(vm->GetChannelState(6), 2);
    EXPECT_EQ(Channels()->GetLoopFlag(6), 1);
    for (int i = 0; i < 15; ++i) Pass();  // 300 ms: a loop outlives its 200 ms sound
    EXPECT_TRUE(Channels()->IsPlaying(6));
    vm->SetVariable(9, 1);
    Steps(4);  // the gate, SED, SER, SEP
    EXPECT_EQ(vm->GetChannelState(6), 4);
    EXPECT_EQ(vm->GetCurrentOp(), kSepOpcode);
    EXPECT_EQ(vm->GetAwaitedSeChannel(), 6);
    int passes = 0;
    while (vm->GetCurrentOp() == kSepOpcode && passes < 100) {
        Pass();
        ++passes;
    }
    EXPECT_GE(passes, 9);  // about 200 ms of sound in 20 ms passes
    EXPECT_LE(passes, 12);
    EXPECT_EQ(vm->GetChannelState(6), 0);
    EXPECT_EQ(vm->GetAwaitedSeChannel(), -1);
    Steps(2);
    EXPECT_EQ(vm->GetVariable(1), 1);
    EXPECT_EQ(vm->GetChannelState(29), 0) << "a negative channel does nothing";
    EXPECT_EQ(vm->GetChannelState(3), 0);
}

TEST_F(OpSoundTest, AwaitedEffectDuringSkipPlaysNothing) {
    StartWith("SER \"BEEP\", 2\nHS 0, 0\nSEP 2, 0\nHS 1, 1\nloop: JP loop\n");
    Steps(2);
    vm->SetSkip(1);
    Steps(1);
    EXPECT_EQ(vm->GetCurrentOp(), CScriptVM::kWaitIdle);
    EXPECT_FALSE(Channels()->IsPlaying(2));
    Steps(1);
    EXPECT_EQ(vm->GetVariable(1), 1);
}

TEST_F(OpSoundTest, LoadFailuresShowTheirMessages) {
    StartWith("SER \"BROKEN\", 1\nML \"NOPE.ogg\", 0\nloop: JP loop\n");
    Steps(1);
    EXPECT_EQ(vm->GetLastMessage(), plat::Sjis(res::sound::kEffectLoadFailed));
    Steps(1);
    EXPECT_EQ(vm->GetLastMessage(), plat::Sjis(res::sound::kMusicLoadFailed));
    EXPECT_FALSE(vm->IsMusicEntryOpen());
    EXPECT_FALSE(vm->IsBgmPlaying()) << "a failed load leaves the playing byte";
}

TEST_F(OpSoundTest, MusicLoadedOnlyPlaysOnMpAndReportsItsPosition) {
    StartWith(
        "ML \"MUSIC.ogg\", 1\n"
        "BGMGETPOS 1, 3\n"
        "MP 0, 0\n"
        "HS 0, 0\n"
        "HS 0, 0\n"
        "HS 0, 0\n"
        "BGMGETPOS 1, 4\n"
        "BGMGETPOS 0, 5\n"
        "MS\n"
        "loop: JP loop\n");
    Steps(1);
    CBgmStream* stream = Channels()->GetBgmStream();
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(vm->IsMusicEntryOpen());
    EXPECT_EQ(vm->GetBgmSourceType(), 2);
    EXPECT_FALSE(stream->IsPlaying());
    EXPECT_FALSE(vm->IsBgmPlaying());
    Steps(2);
    EXPECT_EQ(vm->GetVariable(3), 0);
    EXPECT_TRUE(stream->IsPlaying());
    EXPECT_TRUE(vm->IsBgmLooping());
    Steps(5);
    // Four passes of 20 ms were heard since MP.
    EXPECT_GE(vm->GetVariable(4), 60);
    EXPECT_LE(vm->GetVariable(4), 100);
    EXPECT_TRUE(vm->Flags().TestBit(5));
    Steps(1);
    EXPECT_FALSE(stream->IsPlaying());
    EXPECT_FALSE(vm->IsBgmPlaying());
    EXPECT_GT(Share(330, 60, 100), 0.9);  // MP ran after 60 ms had been heard
}

TEST_F(OpSoundTest, TheMusicChannelReportsItsStreamsFadeOut) {
    // What GPO and GO with music wait for: the stream's own fade, which the channel's
    // fade flags never saw.
    StartWith(
        "ML \"MUSIC.ogg\", 1\n"
        "MP 0, 0\n"
        "MF 2000\n"
        "loop: JP loop\n");
    Steps(2);
    EXPECT_FALSE(Channels()->IsFadingOut(CDSoundMgr::kMusicChannel));
    Steps(1);
    EXPECT_TRUE(Channels()->IsFadingOut(CDSoundMgr::kMusicChannel));
    EXPECT_FALSE(Channels()->IsFadingIn(CDSoundMgr::kMusicChannel));
}

TEST_F(OpSoundTest, AwaitedVoiceEndsOnItsOwnAndStoresPositionOne) {
    StartWith("PCML \"V1\"\nPCMON 0\ng1: IF v9 < 1 goto g1\nPCMON 1\nHS 1, 1\nloop: JP loop\n");
    Steps(1);
    EXPECT_EQ(vm->GetVoiceName(), "V1");
    Steps(1);
    EXPECT_EQ(vm->GetCurrentOp(), kPcmonOpcode);
    EXPECT_EQ(vm->GetVoiceState(), 2);
    EXPECT_EQ(vm->GetChannelState(32), 4);
    PassUntilIdle();
    EXPECT_EQ(vm->GetVoiceState(), 0);
    EXPECT_EQ(vm->GetChannelState(32), 1) << "the voice stays loaded";
    EXPECT_GT(Share(1320, 40, 200), 0.9);
    vm->SetVariable(9, 1);
    Steps(2);  // the gate; PCMON 1 ends at once
    EXPECT_EQ(vm->GetVoiceState(), 1);
    EXPECT_EQ(vm->GetCurrentOp(), CScriptVM::kWaitIdle);
}

TEST_F(OpSoundTest, VoicePositionRightAtTheStartIsOne) {
    StartWith("PCML \"V1\"\nPCMON 1\nPCMGETPOS 1, 7\nPCMS 0\nPCMGETPOS 1, 8\nloop: JP loop\n");
    theApp.voiceLevel = 255;
    // Nothing renders between PCMON and PCMGETPOS: the voice is at byte 0.
    for (int i = 0; i < 3; ++i) {
        clock->Set(now += 20);
        theApp.OnIdle(0);
    }
    EXPECT_EQ(vm->GetVariable(7), 1);
    Steps(2);
    EXPECT_EQ(vm->GetVariable(8), 0);
    EXPECT_EQ(vm->GetVoiceState(), 0);
}

TEST_F(OpSoundTest, ClickCutsOnlyTheKeptVoice) {
    // V1 is kept; V2 plays: a click leaves it. Then V1 is kept and plays: cut.
    StartWith(
        "PCML \"V1\"\nPCMCN\nPCML \"V2\"\nPCMON 1\n"
        "HS 0, 0\nPCML \"V1\"\nPCMCN\nPCMON 1\n"
        "loop: JP loop\n");
    Steps(4);
    EXPECT_EQ(vm->GetKeptVoiceName(), "V1");
    EXPECT_FALSE(vm->IsSameVoice());
    g_pGameWnd->ClickAdvance();
    EXPECT_TRUE(Channels()->IsPlaying(32));
    Steps(4);
    EXPECT_TRUE(vm->IsSameVoice());
    ASSERT_TRUE(Channels()->IsPlaying(32));
    g_pGameWnd->ClickAdvance();
    EXPECT_FALSE(Channels()->IsPlaying(32));
    EXPECT_EQ(vm->GetVoiceState(), 0);
}

TEST_F(OpSoundTest, SkipOrMissingVoiceEndsPcmon) {
    StartWith("PCML \"V1\"\nPCMON 0\nPCML \"NOVOICE\"\nPCMON 0\nloop: JP loop\n");
    Steps(1);
    vm->SetSkip(1);
    Steps(1);
    EXPECT_EQ(vm->GetCurrentOp(), CScriptVM::kWaitIdle) << "no voice during a skip";
    EXPECT_FALSE(Channels()->IsPlaying(32));
    vm->SetSkip(0);
    Steps(1);
    EXPECT_EQ(vm->GetVoiceName(), "");
    // Nothing loaded: the wait ends on the next pass, when the update finds the
    // voice silent.
    Steps(2);
    EXPECT_EQ(vm->GetCurrentOp(), CScriptVM::kWaitIdle);
    EXPECT_FALSE(vm->LoadVoice("NOVOICE"));
    EXPECT_TRUE(vm->LoadVoice("V1"));
}

TEST_F(OpSoundTest, InsideVolumeClampsAndReapplies) {
    StartWith(
        "SER \"BEEP\", 4\nSEP 68, 0\nSETINSIDEVOL 2, 150\nSETINSIDEVOL 2, 50\n"
        "SETINSIDEVOL 0, -5\nSETINSIDEVOL 7, 20\nloop: JP loop\n");
    Steps(3);
    EXPECT_EQ(theApp.sePercent, 100);
    heard.clear();
    Pass();  // SETINSIDEVOL 2, 50 runs after this pass was heard
    Pass();
    EXPECT_EQ(theApp.sePercent, 50);
    // Level 255 at 50 percent is level 127 of the table, −1000: a gain of 0.316.
    EXPECT_NEAR(Rms(20, 20) / Rms(0, 20), 0.316, 0.02);
    Steps(2);
    EXPECT_EQ(theApp.voicePercent, 0);
    EXPECT_EQ(theApp.bgmPercent, 100) << "an unknown category changes nothing";
}

TEST_F(OpSoundTest, RateChangeReloadsEffectsMusicAndKeepAlive) {
    StartWith(
        "SER \"BEEP\", 5\nSEP 69, 0\nML \"MUSIC.ogg\", 0\n"
        "SETSMPRATE 0\nSETSMPRATE 1\nHS 0, 0\nloop: JP loop\n");
    Steps(4);
    EXPECT_EQ(Rate(), 22050u) << "the same rate changes nothing";
    Steps(1);
    // The reopened device shows in its rate: the new device may well be made at
    // the freed one's address.
    EXPECT_EQ(Rate(), 44100u);
    EXPECT_TRUE(Channels()->IsPlaying(5)) << "the looping effect plays again";
    EXPECT_TRUE(Channels()->IsPlaying(41)) << "the keep-alive loop plays again";
    EXPECT_EQ(vm->GetChannelState(41), 2);
    ASSERT_NE(Channels()->GetBgmStream(), nullptr);
    EXPECT_TRUE(Channels()->GetBgmStream()->IsPlaying());
    EXPECT_TRUE(vm->IsMusicEntryOpen());
    heard.clear();
    for (int i = 0; i < 10; ++i) Pass();
    EXPECT_GT(Share(330, 0, 200), 0.2);
    EXPECT_GT(Share(880, 0, 200), 0.2);
}

TEST_F(OpSoundTest, InTheBackgroundOnlyMusicIsHeard) {
    StartWith("SER \"BEEP\", 1\nSEP 65, 0\nML \"MUSIC.ogg\", 0\nloop: JP loop\n");
    Steps(3);
    g_pGameWnd->SendMessage(plat::WM_ACTIVATEAPP, 0);
    heard.clear();
    for (int i = 0; i < 10; ++i) Pass();
    EXPECT_GT(Share(330, 0, 200), 0.9);
    EXPECT_LT(Share(880, 0, 200), 0.01);
    g_pGameWnd->SendMessage(plat::WM_ACTIVATEAPP, 1);
    heard.clear();
    for (int i = 0; i < 10; ++i) Pass();
    EXPECT_GT(Share(880, 0, 200), 0.2);
}

// A movie that cannot be opened (missing here; or any movie in a build without
// the movie backend) says so and the script goes on.
TEST_F(OpSoundTest, MovieThatCannotOpenSaysSo) {
    StartWith("AVIP 0, 0, 640, 480, \"OPENING\"\nHS 1, 1\nloop: JP loop\n");
    Steps(2);
    EXPECT_EQ(vm->GetVariable(1), 1);
    EXPECT_EQ(vm->GetLastMessage(), plat::Sjis(res::sound::kMovieInitFailed));
}

}  // namespace
