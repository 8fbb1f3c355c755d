// The screens' system sounds on their own channels: loading from the sound-effect
// pack, replaying a cached name without the pack, the failure texts, the optional
// sounds skipped while effects are muted, and the options screen's tests and
// volumes through the screen's own host.
#include <gtest/gtest.h>

#include <filesystem>

#include "io/PackFile.h"
#include "platform/Backend.h"
#include "platform/Sjis.h"
#include "platform/audio/AudioDevice.h"
#include "platform/headless/Headless.h"
#include "screens/ScreenFixture.h"
#include "screens/ScreenMgrFixture.h"
#include "screens/SysScreenMgr.h"
#include "sound/DSoundMgr.h"
#include "sound/SoundChannels.h"
#include "sound/SoundEffectMgr.h"
#include "support/ScratchDir.h"

using screentest::FakeHost;
using screentest::ProbeScreen;

namespace {

// 50 ms of a 16-bit mono square wave at 22050 Hz.
std::vector<uint8_t> ShortWave() {
    const uint32_t frames = 1102, dataSize = frames * 2;
    std::vector<uint8_t> w;
    auto text = [&](const char* t) {
        for (int i = 0; i < 4; ++i) w.push_back(uint8_t(t[i]));
    };
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) w.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) { w.push_back(uint8_t(v)), w.push_back(uint8_t(v >> 8)); };
    text("RIFF");
    u32(36 + dataSize);
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(1), u16(1), u32(22050), u32(44100), u16(2), u16(16);
    text("data");
    u32(dataSize);
    for (uint32_t i = 0; i < frames; ++i) u16((i / 20) % 2 ? 8000 : uint16_t(-8000));
    return w;
}

class ScreenSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::UseHeadlessBackend();
        plat::headless::Reset();
        plat::SetAudioBackend(plat::AudioBackend::kHeadless);
        ASSERT_EQ(sound.Init(nullptr), 0);
        dir.MakeFolder("SE");
        dir.Write("SE/TITLE01.WAV", ShortWave());
        dir.Write("SE/BROKEN.WAV", std::string("RIFF....WAVEjunk"));
        dir.MakeFolder("VOICE");
        dir.Write("VOICE/VT2.WAV", ShortWave());
        se = std::make_unique<CPackFile>(dir.Path() + "/", "SE");
        voice = std::make_unique<CPackFile>(dir.Path() + "/", "VOICE");
        host.soundMgr = &sound;
        host.sePack = se.get();
        host.voicePack = voice.get();
        host.settings.seLevel = 180;
    }
    void TearDown() override { plat::headless::Reset(); }

    CDSoundMgr& DSound() { return *sound.GetDSoundMgr(); }

    ScratchDir dir;
    FakeHost host;
    CSoundEffectMgr sound{host.settings};
    std::unique_ptr<CPackFile> se;
    std::unique_ptr<CPackFile> voice;
    ProbeScreen screen{&host};
};

TEST_F(ScreenSoundTest, LoadsOncePlaysOnItsChannelAndReplaysTheCachedName) {
    ASSERT_TRUE(screen.PlaySysSoundN(1, "TITLE01", false, -1));
    EXPECT_TRUE(DSound().IsPlaying(36));
    EXPECT_EQ(DSound().GetLevel(36), 180) << "level -1 is the player's sound-effect level";

    // The cached name plays again without the pack: the file may be gone.
    DSound().StopChannel(36, 0);
    std::filesystem::remove(dir.File("SE/TITLE01.WAV"));
    ASSERT_TRUE(screen.PlaySysSoundN(1, "TITLE01", false, 90));
    EXPECT_TRUE(DSound().IsPlaying(36));
    EXPECT_EQ(DSound().GetLevel(36), 90);
    EXPECT_TRUE(host.messages.empty());

    // Closing the screen forgets the cache: now the missing file is looked for.
    screen.Reset();
    EXPECT_FALSE(screen.PlaySysSoundN(1, "TITLE01", false, 90));
    EXPECT_TRUE(host.messages.empty()) << "a missing entry shows only the pack's own message";
}

TEST_F(ScreenSoundTest, FailuresShowTheTextAndAreNotCached) {
    const std::string text = plat::Sjis("効果音用ファイルの読み込みに失敗しました。");
    EXPECT_FALSE(screen.PlaySysSoundN(0, "BROKEN", false, 100));
    EXPECT_FALSE(screen.PlaySysSoundN(0, "BROKEN", false, 100)) << "a failed sound is not replayed as cached";
    EXPECT_EQ(host.messages, (std::vector<std::string>{text, text}));
    EXPECT_FALSE(DSound().IsPlaying(35));
    EXPECT_FALSE(screen.PlaySysSoundN(6, "TITLE01", false, 100)) << "channels 35-40 only";
}

TEST_F(ScreenSoundTest, OptionalSoundsAreSkippedWhileMuted) {
    host.effectsMuted = true;
    EXPECT_TRUE(screen.PlaySysSoundN(0, "TITLE01", true, 100));
    EXPECT_FALSE(DSound().IsPlaying(35));
    EXPECT_TRUE(screen.PlaySysSoundN(0, "TITLE01", false, 100)) << "a required sound plays anyway";
    EXPECT_TRUE(DSound().IsPlaying(35));

    host.soundMgr = nullptr;
    EXPECT_FALSE(screen.PlaySysSoundN(0, "TITLE01", true, 100)) << "without sound nothing is played";
}

TEST_F(ScreenSoundTest, OptionTestsAndVolumesUseTheTestChannelsAndTheScreensHost) {
    namespace ch = sound_channel;
    host.settings.voiceLevel = 150;
    host.settings.voiceTestCount = 3;

    ASSERT_TRUE(screen.PlaySeTest("TITLE01", false, -1));
    EXPECT_TRUE(DSound().IsPlaying(ch::kScreenEffectTest));
    EXPECT_EQ(DSound().GetLevel(ch::kScreenEffectTest), 180);

    // Of VT1..VT3 only VT2 exists: the voice test finds it, on its own channel.
    ASSERT_TRUE(screen.PlayVoiceTest("VT", false, -1));
    EXPECT_TRUE(DSound().IsPlaying(ch::kScreenVoiceTest));
    EXPECT_FALSE(DSound().IsPlaying(ch::kVoice)) << "the voice test never takes the script's voice channel";
    EXPECT_EQ(DSound().GetLevel(ch::kScreenVoiceTest), 150);

    // The voice volume reaches the voice and the voice test, the effect volume the
    // effects and the effect test; neither touches the other's channels.
    ASSERT_TRUE(screen.SetVoiceVolume(70));
    ASSERT_TRUE(screen.SetSeVolume(60));
    EXPECT_EQ(DSound().GetLevel(ch::kVoice), 70);
    EXPECT_EQ(DSound().GetLevel(ch::kScreenVoiceTest), 70);
    EXPECT_EQ(DSound().GetLevel(ch::kFirstEffect), 60);
    EXPECT_EQ(DSound().GetLevel(ch::kFirstEffect + ch::kEffectCount - 1), 60);
    EXPECT_EQ(DSound().GetLevel(ch::kScreenEffectTest), 60);

    host.soundMgr = nullptr;
    EXPECT_FALSE(screen.PlayVoiceTest("VT", false, -1)) << "without the host's sound nothing is played";
}

}  // namespace

// Once no screen is open, the manager lets go of the system channels whose sound
// has ended; a channel still sounding is kept until it ends.
TEST_F(ScreenSoundTest, TheManagerFreesEndedSystemChannelsOnceNoScreenIsOpen) {
    struct ChannelHost : screentest::FakeMgrHost {
        CDSoundMgr* Channels() override { return channels; }
        CDSoundMgr* channels = nullptr;
    } mgrHost;
    mgrHost.channels = &DSound();
    CSysScreenMgr mgr(mgrHost);
    ASSERT_TRUE(screen.PlaySysSoundN(0, "TITLE01", false, 100));
    ASSERT_TRUE(screen.PlaySysSoundN(1, "TITLE01", false, 100));
    mgr.Tick(0);  // both sound: both kept
    DSound().StopChannel(35, 0);
    mgr.Tick(1);  // 35 has ended and is let go; 36 still sounds
    DSound().Play(35, 0, 0);
    EXPECT_FALSE(DSound().IsPlaying(35)) << "channel 35 holds no sound any more";
    EXPECT_TRUE(DSound().IsPlaying(36));
    DSound().StopChannel(36, 0);
    DSound().Play(36, 0, 0);
    EXPECT_TRUE(DSound().IsPlaying(36)) << "an ended channel is kept until the next tick";
}
