/*
 * Drives the channel manager on a headless device with a clock the tests set by hand, and judges
 * it mostly by the samples it renders. A test loads a constant tone into a channel, sets volume,
 * plays or fades, then passes a time to UpdateFades, which moves fades and holds forward. Because
 * the tones are constant, one rendered frame shows both the gain and how many buffers sound
 * together. A recording listener supplies the wait after the game returns and collects the
 * channels reported as freed. The remaining tests cover the volume table, music from a pack
 * folder, WAVE parsing and a failing Init.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "SoundFixture.h"
#include "io/File.h"
#include "io/GameAppSettings.h"
#include "io/PackFile.h"
#include "platform/Clock.h"
#include "platform/audio/Codec.h"
#include "sound/BgmStream.h"
#include "sound/DSoundMgr.h"
#include "sound/SoundChannelListener.h"
#include "sound/VolumeTable.h"

using namespace soundtest;
using plat::MakePcmFormat;

namespace {

// Records what the manager reports; the resume wait is due while `delayDue` is
// set and is blocked like the main window's while `sheetOpen` is.
class RecordingListener final : public CSoundChannelListener {
public:
    void OnChannelFreed(int channel) override { freed.push_back(channel); }
    bool TakeResumeVolumeDelay(bool evenWhileSheetOpen) override {
        // A refused request leaves the wait due, so a later caller can still take it; a granted
        // one clears it, so a single caller gets it. With the sheet open, only a caller passing
        // true is granted.
        if (!delayDue || (sheetOpen && !evenWhileSheetOpen)) return false;
        delayDue = false;
        return true;
    }

    std::vector<int> freed;
    bool delayDue = false;
    bool sheetOpen = false;
};

// `settings` and `listener` are declared before `mgr` because it is constructed with both, and
// they therefore also outlive it.
class DSoundMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::SetAudioBackend(plat::AudioBackend::kHeadless);
        settings.sePercent = settings.voicePercent = settings.bgmPercent = 100;
        settings.voiceLevel = settings.bgmLevel = 255;
        // Differs from the levels the tests set themselves, such as 200 and 255, so a channel that
        // falls back to the effects level can be told from one that kept its own.
        settings.seLevel = 180;
        ASSERT_EQ(mgr.Init(nullptr, 0), 0);
    }

    // A one-second mono tone of constant value on the channel.
    void Load(int channel, int16_t value = 1000, uint32_t frames = 22050) {
        std::vector<int16_t> s(frames, value);
        const auto data = Samples16(s);
        const auto f = MakePcmFormat(1, 22050, 16);
        ASSERT_TRUE(mgr.CreateChannelBuffers(channel, &f, data.data(), static_cast<uint32_t>(data.size())));
    }

    // The volume the channel's buffers carry, read through what they render.
    int16_t Level() {
        // Each call moves playback on by one frame, which counts wherever a test works out when a
        // sound ends. The result is the sum of everything sounding, not of one channel.
        const auto out = Render(*mgr.GetDevice(), 1);
        return out[0];
    }

    plat::ManualClock clock{5000};
    GameAppSettings settings;
    RecordingListener listener;
    CDSoundMgr mgr{settings, &listener};
};

TEST(VolumeTableTest, HoldsTheFixedCurve) {
    CVolumeTable table;
    // Values are hundredths of a decibel, so -1000 at level 127 is 10 dB down and 0 at level 255
    // is unchanged.
    const std::pair<int, int32_t> rows[] = {
        {0, -10000},  {1, -7000},  {2, -6500},  {3, -6000},  {4, -5750},  {7, -5000},  {8, -4875},
        {15, -4000},  {16, -3938}, {31, -3000}, {32, -2969}, {63, -2000}, {64, -1984}, {100, -1422},
        {127, -1000}, {128, -992}, {147, -843}, {200, -430}, {218, -290}, {254, -8},   {255, 0}};
    for (const auto& [level, value] : rows) EXPECT_EQ(table.Get(level), value) << level;
    EXPECT_EQ(table.Get(256 + 4), -5750) << "levels wrap at 256";
    // The rows above only sample the curve; this checks that no level in between is quieter than
    // the one below it.
    for (int i = 1; i < 256; ++i) EXPECT_GE(table.Get(i), table.Get(i - 1)) << i;
}

TEST_F(DSoundMgrTest, RestartsOverlapOnFourBuffersAndSkipMissingDuplicates) {
    mgr.SetVolume(3, 255);
    Load(3, 1000);
    mgr.SetVolume(3, 255);
    // A channel has four buffers, so starts without a stop add up: 1000, 2000, 3000, 4000. The
    // fifth reuses a buffer already sounding and the sum stays at 4000. The tone lasts a second,
    // so none runs out in the few frames rendered.
    for (int voices : {1, 2, 3, 4, 4}) {
        mgr.Play(3, 0, 0);
        EXPECT_EQ(Level(), 1000 * voices) << "the fifth start restarts the oldest";
    }
    // This has to silence all four buffers, since the readings for channel 4 below would include
    // any still sounding.
    mgr.StopChannel(3, 0);
    // Duplicates 1 and 2 failed: the plays use slot 3, then 0, then 3 again.
    mgr.GetDevice()->FailNextDuplicates(2);
    Load(4, 1000);
    mgr.SetVolume(4, 255);
    // With two of the four buffers usable, the third start lands on one that is already playing,
    // so the mix stays at 2000.
    for (int voices : {1, 2, 2}) {
        mgr.Play(4, 0, 0);
        EXPECT_TRUE(mgr.IsPlaying(4));
        EXPECT_EQ(Level(), 1000 * voices);
    }
}

TEST_F(DSoundMgrTest, OneShotRewindsAndLoopContinues) {
    Load(5, 1000, 22050);
    mgr.SetVolume(5, 255);
    mgr.Play(5, 0, 0);  // duplicate 1
    // 2205 frames at 22050 Hz are 100 ms, which leaves duplicate 1 with a cursor that can be
    // recognised when its turn comes round again.
    Render(*mgr.GetDevice(), 2205);
    EXPECT_EQ(mgr.GetPositionMs(5), 100u);
    for (int i = 0; i < 3; ++i) {  // duplicates 2, 3, then slot 0
        mgr.StopChannel(5, 0);
        mgr.Play(5, 0, 0);
    }
    mgr.StopChannel(5, 0);
    mgr.Play(5, 0, 0);  // duplicate 1 again: a one-shot starts over
    EXPECT_EQ(mgr.GetPositionMs(5), 0u);
    Render(*mgr.GetDevice(), 2205);
    // Three more starts bring the rotation back to duplicate 1, whose cursor the render above left
    // at 100 ms.
    for (int i = 0; i < 3; ++i) {
        mgr.StopChannel(5, 0);
        mgr.Play(5, 1, 0);
    }
    mgr.StopChannel(5, 0);
    mgr.Play(5, 1, 0);  // duplicate 1 looping: it continues from where it stopped
    EXPECT_EQ(mgr.GetPositionMs(5), 100u);
    EXPECT_EQ(mgr.GetLoopFlag(5), 1);
}

TEST_F(DSoundMgrTest, RotationSkipsSlotsWithoutBuffers) {
    Load(6, 1000, 22050);
    // Track which slot plays by its cursor: play each for a different time.
    std::vector<uint32_t> positions;
    for (int i = 0; i < 4; ++i) {
        mgr.Play(6, 0, 0);
        // Every one-shot starts at zero, so the position shows this start's own playing time: with
        // i = 2, 6615 frames are rendered and 300 ms is read.
        Render(*mgr.GetDevice(), 2205 * (i + 1));
        positions.push_back(mgr.GetPositionMs(6));
        mgr.StopChannel(6, 0);
    }
    EXPECT_EQ(positions, (std::vector<uint32_t>{100, 200, 300, 400}));
}

TEST_F(DSoundMgrTest, FadeOutFromTwoHundredIsAtOneHundredHalfWay) {
    Load(5);
    mgr.SetVolume(5, 200);
    mgr.Play(5, 1, 0);
    ASSERT_TRUE(mgr.FadeOut(5, 1000));
    // The fade is linear in the level: half of 1000 ms takes 200 down to 100. The time is handed
    // in, so the clock itself need not move.
    mgr.UpdateFades(clock.Now() + 500);
    EXPECT_EQ(mgr.GetLevel(5), 100);
    EXPECT_TRUE(mgr.IsFadingOut(5));
    // Reaching the end stops the channel and then puts back a resting level, so the next play does
    // not start at 0 on an effect channel.
    mgr.UpdateFades(clock.Now() + 1000);
    EXPECT_FALSE(mgr.IsPlaying(5));
    EXPECT_FALSE(mgr.IsFadingOut(5));
    EXPECT_EQ(mgr.GetLevel(5), settings.seLevel) << "an effect channel returns to the effects level";

    Load(36);
    mgr.SetVolume(36, 200);
    mgr.Play(36, 1, 0);
    // A fade of zero length is still finished by UpdateFades, here with the same time at which it
    // began.
    mgr.FadeOut(36, 0);
    mgr.UpdateFades(clock.Now());
    EXPECT_EQ(mgr.GetLevel(36), 0) << "a system channel returns to 0";
    EXPECT_FALSE(mgr.FadeOut(36, 100)) << "nothing plays";
}

TEST_F(DSoundMgrTest, FadeOutsReportTheFreedChannel) {
    Load(5);
    mgr.SetVolume(5, 200);
    mgr.Play(5, 1, 0);
    ASSERT_TRUE(mgr.FadeOut(5, 1000));
    mgr.UpdateFades(clock.Now() + 500);
    EXPECT_TRUE(listener.freed.empty()) << "still fading";
    mgr.UpdateFades(clock.Now() + 1000);
    EXPECT_EQ(listener.freed, std::vector<int>{5});

    // The return value and the report are separate: nothing was there to fade, so the call returns
    // false, yet the listener still hears that the channel is free.
    EXPECT_FALSE(mgr.FadeOut(6, 100)) << "nothing plays on 6";
    EXPECT_EQ(listener.freed, (std::vector<int>{5, 6})) << "a fade-out of a silent channel frees it at once";
    mgr.FadeOut(CDSoundMgr::kMusicChannel, 100);
    mgr.StopChannel(7, 1);
    EXPECT_EQ(listener.freed.size(), 2u) << "the music stream and plain stops report nothing";
}

TEST_F(DSoundMgrTest, VoiceAndMusicHoldOnceAfterTheGameReturnsWithoutWaiting) {
    struct Case {
        const char* what;
        int channel;
        bool sheetOpen;
        bool fadeIn;
        bool holds;
    };
    // The table shows who asks for the wait. Setting the volume of voice or music asks, but gives
    // way to an open sheet; an effect's volume does not ask at all; a fade-in asks even with the
    // sheet open.
    const Case cases[] = {
        {"voice volume", CDSoundMgr::kVoiceChannel, false, false, true},
        {"music volume", CDSoundMgr::kMusicChannel, false, false, true},
        {"effect volume", 3, false, false, false},
        {"voice volume with the sheet open", CDSoundMgr::kVoiceChannel, true, false, false},
        {"effect fade-in with the sheet open", 3, true, true, true},
    };
    for (const Case& c : cases) {
        listener.delayDue = true;
        listener.sheetOpen = c.sheetOpen;
        const uint32_t before = clock.Now();
        if (c.fadeIn)
            EXPECT_TRUE(mgr.FadeIn(c.channel, 100)) << c.what;
        else
            mgr.SetVolume(c.channel, 100);
        EXPECT_EQ(clock.Now(), before) << c.what << ": the caller never sleeps";
        EXPECT_EQ(listener.delayDue, !c.holds) << c.what << ": a hold spends the wait, none leaves it due";
        EXPECT_EQ(mgr.IsHeld(c.channel), c.holds) << c.what;
        // A hold lasts 400 ms, so 150 ms into it 250 are left. UINT32_MAX means that nothing is
        // held and no wake-up is needed.
        EXPECT_EQ(mgr.HoldWakeDelay(before + 150), c.holds ? 250u : UINT32_MAX) << c.what;
        mgr.UpdateFades(before + 399);
        EXPECT_EQ(mgr.IsHeld(c.channel), c.holds) << c.what << ": 1 ms early";
        mgr.UpdateFades(before + 400);
        EXPECT_FALSE(mgr.IsHeld(c.channel)) << c.what << ": let go on time";
        EXPECT_EQ(mgr.HoldWakeDelay(before + 400), UINT32_MAX) << c.what;
        if (c.holds) {
            // The listener's wait was spent by the first call, so this one takes effect without a
            // hold.
            mgr.SetVolume(c.channel, 100);
            EXPECT_FALSE(mgr.IsHeld(c.channel)) << c.what << ": only once";
        }
        // Runs the 100 ms fade-in past its end and stops all channels, so nothing carries over
        // into the next case.
        clock.Advance(1000);
        mgr.UpdateFades(clock.Now());
        mgr.StopAll(0);
    }
}

// While a channel is held, its volume, stop and play calls are kept and carried out in order when
// the hold ends. Queries already answer as if they had been done, while the device goes on playing
// the old sound.
TEST_F(DSoundMgrTest, AHeldVoiceIsHeardAtItsNewLevelFourHundredMsLater) {
    settings.voiceLevel = 255;
    Load(CDSoundMgr::kVoiceChannel, 10000);
    mgr.SetVolume(CDSoundMgr::kVoiceChannel, 255);
    mgr.Play(CDSoundMgr::kVoiceChannel, 1, 0);
    ASSERT_EQ(Level(), 10000);
    const uint32_t start = clock.Now();
    listener.delayDue = true;
    mgr.SetVolume(CDSoundMgr::kVoiceChannel, 127);  // -1000: gain 10^-0.5
    // -1000 is a gain of 10^(-1000/2000), about 0.316, so 10000 becomes 3162.
    const int16_t quieter = static_cast<int16_t>(std::lrint(10000 * plat::VolumeToGain(-1000)));
    EXPECT_EQ(Level(), 10000) << "the old level sounds on during the hold";
    // The script stops the voice and starts it again as a one-shot.
    mgr.StopChannel(CDSoundMgr::kVoiceChannel, 0);
    EXPECT_FALSE(mgr.IsPlaying(CDSoundMgr::kVoiceChannel));
    mgr.Play(CDSoundMgr::kVoiceChannel, 0, 0);
    EXPECT_TRUE(mgr.IsPlaying(CDSoundMgr::kVoiceChannel)) << "a held start counts as playing";
    EXPECT_TRUE(mgr.IsWaitSoundPlaying());
    // The old buffer is still moving, but the position is that of the start that waits, which has
    // not begun.
    EXPECT_EQ(mgr.GetPositionMs(CDSoundMgr::kVoiceChannel), 0u);
    EXPECT_EQ(Level(), 10000) << "nor is the stop heard yet";
    EXPECT_EQ(clock.Now(), start);

    clock.Set(start + 399);
    mgr.UpdateFades(clock.Now());
    EXPECT_EQ(Level(), 10000);
    clock.Set(start + 400);
    mgr.UpdateFades(clock.Now());
    EXPECT_EQ(Level(), quieter) << "stopped, restarted and at the new level, in that order";
    EXPECT_TRUE(mgr.IsPlaying(CDSoundMgr::kVoiceChannel));
    EXPECT_EQ(mgr.GetLoopFlag(CDSoundMgr::kVoiceChannel), 0);
    // The one-second voice ends a second after it was heard, not after it was asked for.
    Render(*mgr.GetDevice(), 22050 - 2);
    EXPECT_TRUE(mgr.IsPlaying(CDSoundMgr::kVoiceChannel));
    Render(*mgr.GetDevice(), 1);
    EXPECT_FALSE(mgr.IsPlaying(CDSoundMgr::kVoiceChannel));
}

TEST_F(DSoundMgrTest, AHeldChannelLetsGoWhenTheDeviceIsMadeAgainOrTheGameReturnsOnceMore) {
    Load(CDSoundMgr::kVoiceChannel, 8000);
    listener.delayDue = true;
    mgr.SetVolume(CDSoundMgr::kVoiceChannel, 255);
    mgr.Play(CDSoundMgr::kVoiceChannel, 1, 0);
    // Both the volume and the start are waiting, and nothing was playing before, so the device is
    // silent.
    ASSERT_EQ(Level(), 0);
    // Another return before the time is up: the effect's fade-in holds now and the
    // voice goes on at once.
    Load(4, 2000);
    mgr.SetVolume(4, 255);
    listener.delayDue = true;
    // Only one return is waited for at a time: taking a new wait first carries out what the voice
    // had pending, which is why it sounds at 8000 straight away.
    ASSERT_TRUE(mgr.FadeIn(4, 1000));
    EXPECT_TRUE(mgr.IsHeld(4));
    EXPECT_FALSE(mgr.IsHeld(CDSoundMgr::kVoiceChannel));
    EXPECT_EQ(Level(), 8000);
    mgr.Play(4, 1, 0);
    EXPECT_EQ(Level(), 8000) << "the held effect is not heard yet";
    // A new rate makes the device again: what was held is done first, then stopped.
    mgr.Release();
    EXPECT_FALSE(mgr.IsHeld(4));
    ASSERT_EQ(mgr.Init(nullptr, 1), 0);
    EXPECT_EQ(mgr.HoldWakeDelay(clock.Now()), UINT32_MAX);
}

TEST_F(DSoundMgrTest, HeldMusicSetsItsLevelAtOnceAndStartsFourHundredMsLater) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.File("WMSC"));
    dir.Write("WMSC/M01.WAV",
              PcmWav(MakePcmFormat(1, 22050, 16), Samples16(std::vector<int16_t>(44100, 900))));
    CPackFile pack(dir.File(""), "WMSC");
    mgr.SetMusicPack(&pack);
    // The music channel needs no open file: it is given a name and finds the part in the pack set
    // above.
    ASSERT_TRUE(mgr.LoadWave(nullptr, 0, CDSoundMgr::kMusicChannel, "M01.WAV"));
    CBgmStream* stream = mgr.GetBgmStream();
    ASSERT_NE(stream, nullptr);
    const uint32_t start = clock.Now();
    listener.delayDue = true;
    mgr.SetVolume(CDSoundMgr::kMusicChannel, 127);
    // Unlike the voice, whose old level sounds on through the hold, the stream takes its level
    // right away; only the fade-in and the start wait.
    EXPECT_EQ(stream->GetMasterVolume(), -1000) << "the music's level is set before the wait";
    ASSERT_TRUE(mgr.FadeIn(CDSoundMgr::kMusicChannel, 300));
    mgr.Play(CDSoundMgr::kMusicChannel, 1, 0);
    EXPECT_FALSE(stream->IsPlaying());
    EXPECT_TRUE(mgr.IsFadingIn(CDSoundMgr::kMusicChannel)) << "answers as if started";
    clock.Set(start + 399);
    mgr.UpdateFades(clock.Now());
    EXPECT_FALSE(stream->IsPlaying());
    clock.Set(start + 400);
    mgr.UpdateFades(clock.Now());
    EXPECT_TRUE(stream->IsPlaying());
    EXPECT_EQ(stream->GetFadeMode(), CBgmStream::kFadeIn);
    // A stop while the music is held again waits behind it as well, and a new
    // piece that must answer at once lets the hold go first.
    listener.delayDue = true;
    mgr.SetVolume(CDSoundMgr::kMusicChannel, 255);
    // The stop is only queued, so the stream plays on, while IsFadingIn already answers as if the
    // stop had happened.
    mgr.StopChannel(CDSoundMgr::kMusicChannel, 0);
    EXPECT_TRUE(stream->IsPlaying());
    EXPECT_FALSE(mgr.IsFadingIn(CDSoundMgr::kMusicChannel));
    // Loading has to return a result now, so it ends the hold first. That carries out the waiting
    // stop, and the stream is found silent afterwards.
    ASSERT_TRUE(mgr.LoadWave(nullptr, 0, CDSoundMgr::kMusicChannel, "M01.WAV"));
    EXPECT_FALSE(mgr.IsHeld(CDSoundMgr::kMusicChannel));
    EXPECT_FALSE(stream->IsPlaying());
    // `pack` is local and is destroyed before the fixture's manager, so the manager must let go of
    // it here.
    mgr.SetMusicPack(nullptr);
}

TEST_F(DSoundMgrTest, MusicOpensItsPartsFromTheHandedPack) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.File("WMSC"));
    const auto tone = Samples16(std::vector<int16_t>(22050, 900));
    dir.Write("WMSC/M01.WAV", PcmWav(MakePcmFormat(1, 22050, 16), tone));
    CPackFile pack(dir.File(""), "WMSC");
    ASSERT_TRUE(pack.IsFolder());
    // Without a pack the name cannot be resolved, and the load reports failure rather than leaving
    // it to the later play.
    EXPECT_FALSE(mgr.LoadWave(nullptr, 0, CDSoundMgr::kMusicChannel, "M01.WAV")) << "no pack handed in yet";
    mgr.SetMusicPack(&pack);
    EXPECT_TRUE(mgr.LoadWave(nullptr, 0, CDSoundMgr::kMusicChannel, "M01.WAV"));
    EXPECT_FALSE(mgr.LoadWave(nullptr, 0, CDSoundMgr::kMusicChannel, "M02.WAV")) << "not in the pack";
    mgr.SetMusicPack(nullptr);
}

TEST_F(DSoundMgrTest, FadeInThenPlayRisesToThePresetLevel) {
    settings.seLevel = 200;
    Load(5, 10000);
    mgr.SetVolume(5, 200);
    // The fade-in has to come before Play: it takes the current level, 200, as its target and
    // starts the channel at 0. Half way through the 1000 ms the level is 100.
    ASSERT_TRUE(mgr.FadeIn(5, 1000));
    mgr.Play(5, 1, 0);
    EXPECT_EQ(Level(), 0) << "starts from silence";
    mgr.UpdateFades(clock.Now() + 500);
    EXPECT_EQ(mgr.GetLevel(5), 100);
    mgr.UpdateFades(clock.Now() + 1000);
    EXPECT_FALSE(mgr.IsFadingIn(5));
    EXPECT_EQ(mgr.GetLevel(5), 200);
    // -430 is the table's value for level 200, a gain of about 0.61, so the tone reads 6095.
    EXPECT_EQ(Level(), static_cast<int16_t>(std::lrint(10000 * plat::VolumeToGain(-430))));
    EXPECT_FALSE(mgr.FadeIn(5, 1000)) << "a playing channel refuses a fade-in";
}

TEST_F(DSoundMgrTest, PercentagesAndMutesApplyByCategory) {
    struct Case {
        int channel;
        uint8_t* percent;
        int32_t expected;
    };
    settings.sePercent = 50;
    settings.voicePercent = 50;
    Load(3, 10000);
    Load(32, 10000);
    Load(40, 10000);
    // The percentage scales the level before the table is read: 50 percent of 255 is 127, which
    // gives -1000. Channel 40 belongs to no category and stays at 0, full volume.
    const Case cases[] = {
        {3, &settings.sePercent, -1000}, {32, &settings.voicePercent, -1000}, {40, nullptr, 0}};
    for (const Case& c : cases) {
        mgr.SetVolume(c.channel, 255);
        mgr.Play(c.channel, 0, 0);
        EXPECT_EQ(Level(), static_cast<int16_t>(std::lrint(10000 * plat::VolumeToGain(c.expected))))
            << c.channel;
        mgr.StopChannel(c.channel, 0);
    }
    mgr.MuteEffects(1);
    mgr.MuteVoice(1);
    mgr.MuteBgm(1);
    // The percentages are still at 50 here, so a reading of exactly 0 can only come from the
    // mutes.
    for (int channel : {3, 32}) {
        mgr.SetVolume(channel, 255);
        mgr.Play(channel, 0, 0);
        EXPECT_EQ(Level(), 0) << channel;
        mgr.StopChannel(channel, 0);
    }
    mgr.SetVolume(40, 255);
    mgr.Play(40, 0, 0);
    EXPECT_EQ(Level(), 10000) << "channel 40 ignores percentages and mutes";
}

TEST_F(DSoundMgrTest, StopAllSparesTheKeepAliveChannel) {
    Load(2);
    Load(41);
    mgr.Play(2, 1, 0);
    mgr.Play(41, 1, 0);
    // Passing 1 spares channel 41. AnyPlaying leaves that channel out as well, so it answers false
    // although 41 still sounds.
    mgr.StopAll(1);
    EXPECT_FALSE(mgr.IsPlaying(2));
    EXPECT_TRUE(mgr.IsPlaying(41));
    EXPECT_FALSE(mgr.AnyPlaying());
}

TEST_F(DSoundMgrTest, WaitSoundsAndTheMusicChannelAnswers) {
    Load(7);
    mgr.Play(7, 0, 0);
    EXPECT_FALSE(mgr.IsWaitSoundPlaying());
    // The third argument marks the sound as one to wait for. The same channel played with 0 just
    // above did not count.
    mgr.Play(7, 0, 1);
    EXPECT_TRUE(mgr.IsWaitSoundPlaying());
    mgr.StopChannel(7, 0);
    Load(32);
    mgr.Play(32, 0, 0);
    EXPECT_TRUE(mgr.IsWaitSoundPlaying()) << "the voice always counts";
    // No stream has been loaded, so the music channel answers as idle instead of failing.
    EXPECT_FALSE(mgr.IsPlaying(33));
    EXPECT_EQ(mgr.GetPositionMs(33), 0u);
    mgr.FadeIn(33, 700);
    EXPECT_TRUE(mgr.FadeIn(33, 700)) << "only stored for the next music play";
}

TEST_F(DSoundMgrTest, ChannelsOutsideTheRangeDoNothing) {
    const auto f = MakePcmFormat(1, 22050, 16);
    const auto data = Samples16({1, 2});
    // 41 is the highest channel used in these tests, so 42 checks the first number past the range.
    // Setters must do nothing and queries must return false or 0.
    for (int channel : {-1, 42, 1000}) {
        EXPECT_FALSE(mgr.CreateChannelBuffers(channel, &f, data.data(), 4));
        mgr.Play(channel, 1, 1);
        mgr.SetVolume(channel, 3);
        mgr.StopChannel(channel, 1);
        mgr.SetLoopFlag(channel, 1);
        EXPECT_FALSE(mgr.IsPlaying(channel));
        EXPECT_FALSE(mgr.FadeOut(channel, 10));
        EXPECT_FALSE(mgr.FadeIn(channel, 10));
        EXPECT_EQ(mgr.GetLoopFlag(channel), 0);
        EXPECT_EQ(mgr.GetPositionMs(channel), 0u);
    }
}

TEST_F(DSoundMgrTest, LoadWaveParsesUncompressedWaveFiles) {
    ScratchDir dir;
    const auto f = MakePcmFormat(1, 22050, 16);
    const auto data = Samples16({7, 8, 9});
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
        bool loads;
    };
    const plat::WAVEFORMATEX shortFmt = f;
    // The walk must step over an unknown chunk with an odd size of 3, and refuse a 12-byte format,
    // shorter than the 16 bytes PCM needs, as well as a file without a data chunk.
    const Case cases[] = {
        {"ok.wav", Riff({{"LIST", {1, 2, 3}}, {"fmt ", FormatBody(f)}, {"data", data}}), true},
        {"short_fmt.wav", Riff({{"fmt ", FormatBody(shortFmt, 12)}, {"data", data}}), false},
        {"no_data.wav", Riff({{"fmt ", FormatBody(f)}, {"junk", data}}), false},
        {"truncated.wav",
         [&] {
             auto b = PcmWav(f, data);
             // The data chunk still declares 6 bytes but only 4 remain, so the load must fail
             // rather than play a shortened sound.
             b.resize(b.size() - 2);
             return b;
         }(),
         false},
    };
    for (const Case& c : cases) {
        CFile file;
        ASSERT_TRUE(file.Open(dir.Write(c.name, c.bytes)));
        EXPECT_EQ(mgr.LoadWave(&file, static_cast<uint32_t>(c.bytes.size()), 8, "") != 0, c.loads) << c.name;
    }
}

TEST(DSoundMgrInitTest, FailsWithoutDeviceOrCodec) {
    plat::SetAudioBackend(plat::AudioBackend::kNone);
    GameAppSettings settings;
    CDSoundMgr none(settings);
    uint32_t code = 0;
    // Failure is returned as 1, with the reason in `code`. The later calls pass null, so the
    // reason is optional.
    EXPECT_EQ(none.Init(&code, 0), 1);
    EXPECT_NE(code, 0u);
    EXPECT_EQ(none.GetDevice(), nullptr);
    none.Play(3, 0, 0);  // harmless without a device
    plat::SetAudioBackend(plat::AudioBackend::kHeadless);
    plat::SetImaAdpcmCodecPresent(false);
    CDSoundMgr noCodec(settings);
    EXPECT_EQ(noCodec.Init(nullptr, 1), 1);
    // The codec switch belongs to the platform layer, not to this manager, so it has to be put
    // back for the tests that follow. The same object can then be initialised after its failed
    // attempt.
    plat::SetImaAdpcmCodecPresent(true);
    EXPECT_EQ(noCodec.Init(nullptr, 1), 0);
    // The second argument of Init selects the rate; 1 gives 44100 Hz.
    EXPECT_EQ(noCodec.GetDevice()->OutputRate(), 44100u);
}

}  // namespace
