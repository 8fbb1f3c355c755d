/*
 * Checks what the mixer puts out, sample by sample. The fixture opens a device on the headless
 * backend, and the tests fill buffers with a few known samples and pull a chosen number of frames
 * through Render, which returns left and right values in turn. The backend and the output line
 * levels are shared by the whole process, so the fixture selects the one and resets the other. On
 * the SDL device a thread mixes by itself, so that test compares counts over time instead of
 * samples.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "SoundFixture.h"
#include "platform/Clock.h"
#include "platform/audio/AudioDevice.h"

using namespace soundtest;
using plat::AudioBackend;
using plat::AudioDevice;
using plat::MakePcmFormat;

namespace {

class MixerTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::SetAudioBackend(AudioBackend::kHeadless);
        device = AudioDevice::Open(22050);
        ASSERT_NE(device, nullptr);
    }
    // The line levels outlive the device, so a test that turned wave-out down would silence the
    // ones after it.
    void TearDown() override { plat::MixerLines::Instance().SetValue(plat::MixerLines::kWaveOut, 65535); }

    std::shared_ptr<plat::AudioBuffer> Buffer(const plat::WAVEFORMATEX& f, const std::vector<uint8_t>& data) {
        auto b = device->CreateBuffer(f, static_cast<uint32_t>(data.size()));
        EXPECT_NE(b, nullptr);
        if (b) b->Write(0, data.data(), static_cast<uint32_t>(data.size()));
        return b;
    }

    std::unique_ptr<AudioDevice> device;
};

TEST_F(MixerTest, SameRatePlaysSamplesExactlyAndMonoFillsBothSides) {
    auto stereo = Buffer(MakePcmFormat(2, 22050, 16), Samples16({100, -200, 300, -400}));
    stereo->Play(false);
    EXPECT_EQ(Render(*device, 3), (std::vector<int16_t>{100, -200, 300, -400, 0, 0}));
    EXPECT_FALSE(stereo->IsPlaying());

    // Eight-bit samples are unsigned around 0x80: 0xFF is 127 steps up, 127 * 256 = 32512, and
    // 0x00 is 128 steps down, -32768.
    auto mono8 = Buffer(MakePcmFormat(1, 22050, 8), {0x80, 0xFF, 0x00});
    mono8->Play(false);
    EXPECT_EQ(Render(*device, 3), (std::vector<int16_t>{0, 0, 127 * 256, 127 * 256, -32768, -32768}));
}

TEST_F(MixerTest, VolumesSumAndClip) {
    auto a = Buffer(MakePcmFormat(1, 22050, 16), Samples16({30000, 10000}));
    auto b = device->Duplicate(*a);
    a->Play(false);
    b->Play(false);
    EXPECT_EQ(Render(*device, 2), (std::vector<int16_t>{32767, 32767, 20000, 20000}));

    // Volumes are hundredths of a decibel: -2000 is -20 dB, a gain of 0.1, so 30000 becomes 3000.
    // The other buffer, at -10000, has a gain of exactly 0 and adds nothing. Both had run to their
    // end, so Play starts them from the first sample again.
    a->SetVolume(-2000);  // a tenth
    b->SetVolume(-10000);
    a->Play(false);
    b->Play(false);
    EXPECT_EQ(Render(*device, 1), (std::vector<int16_t>{3000, 3000}));
    EXPECT_EQ(plat::VolumeToGain(-10000), 0.0f);
    EXPECT_EQ(plat::VolumeToGain(0), 1.0f);

    // The wave-out line scales our own output.
    plat::MixerLines::Instance().SetValue(plat::MixerLines::kWaveOut, 0);
    EXPECT_EQ(Render(*device, 1), (std::vector<int16_t>{0, 0}));
}

TEST_F(MixerTest, DuplicatesShareSamplesButNotCursorsStateOrVolume) {
    auto a = Buffer(MakePcmFormat(1, 22050, 16), Samples16({1, 2, 3, 4, 5, 6, 7, 8}));
    auto dup = device->Duplicate(*a);
    a->Play(false);
    Render(*device, 3);
    EXPECT_EQ(a->GetCurrentPosition(), 6u);
    EXPECT_EQ(dup->GetCurrentPosition(), 0u);
    EXPECT_FALSE(dup->IsPlaying());
    a->Stop();
    dup->SetVolume(-10000);
    dup->Play(false);
    EXPECT_EQ(Render(*device, 1), (std::vector<int16_t>{0, 0}));
    EXPECT_EQ(a->GetCurrentPosition(), 6u) << "Stop keeps the cursor";
}

TEST_F(MixerTest, PlayOnAPlayingBufferOnlyChangesTheLoopFlag) {
    auto a = Buffer(MakePcmFormat(1, 22050, 16), Samples16({1, 2, 3}));
    a->Play(true);
    EXPECT_EQ(a->GetStatus(), plat::kBufferPlaying | plat::kBufferLooping);
    // Four frames over three samples wrap once and leave the cursor at byte 2. Play(false) then
    // neither rewinds nor stops: samples 2 and 3 still come, and the buffer ends instead of
    // wrapping.
    EXPECT_EQ(Render(*device, 4), (std::vector<int16_t>{1, 1, 2, 2, 3, 3, 1, 1}));
    a->Play(false);
    EXPECT_EQ(a->GetStatus(), plat::kBufferPlaying);
    EXPECT_EQ(a->GetCurrentPosition(), 2u);
    EXPECT_EQ(Render(*device, 3), (std::vector<int16_t>{2, 2, 3, 3, 0, 0}));
    EXPECT_EQ(a->GetStatus(), 0u);
}

TEST_F(MixerTest, ResamplesLinearly) {
    // 11025 Hz into 22050 Hz: every other output frame lies half-way.
    auto a = Buffer(MakePcmFormat(1, 11025, 16), Samples16({0, 1000, 3000}));
    // Each output frame advances half a source sample: 0, 0.5, 1, 1.5, 2, 2.5. At 2.5 there is no
    // next sample to blend with, so the last one, 3000, is held.
    a->Play(false);
    EXPECT_EQ(Render(*device, 6),
              (std::vector<int16_t>{0, 0, 500, 500, 1000, 1000, 2000, 2000, 3000, 3000, 3000, 3000}));
}

TEST_F(MixerTest, HalfWaySamplesRoundToEvenAndSumsClipOnEveryOutputPosition) {
    // Half-way frames land on .5: ties go to the even neighbour, in the vector
    // part of the conversion (the first eight samples of a run) and in its tail.
    std::vector<int16_t> ramp;
    for (int i = 0; i < 12; ++i) ramp.push_back(static_cast<int16_t>(i));
    auto a = Buffer(MakePcmFormat(1, 11025, 16), Samples16(ramp));
    a->Play(false);
    const auto out = Render(*device, 21);
    for (size_t k = 0; k < out.size(); ++k) {
        // The integer division turns a sample index into its frame, as both sides carry the same
        // value. Frame 1 gives 0.5 and rounds to 0, frame 3 gives 1.5 and rounds to 2, frame 5
        // gives 2.5 and also rounds to 2.
        const double exact = (k / 2) / 2.0;  // frame k/2 lies half-way every other time
        EXPECT_EQ(out[k], static_cast<int16_t>(std::nearbyint(exact))) << k;
    }
    // Two loud buffers: the sum clips at both ends, in both parts of the run.
    auto up = Buffer(MakePcmFormat(1, 22050, 16), Samples16(std::vector<int16_t>(11, 30000)));
    auto up2 = device->Duplicate(*up);
    auto down = Buffer(MakePcmFormat(1, 22050, 16), Samples16(std::vector<int16_t>(11, -30000)));
    auto down2 = device->Duplicate(*down);
    up->Play(false);
    up2->Play(false);
    // The ramp still has three frames to give and is mixed into the first frames here; 60000 plus
    // at most 11 clips all the same.
    const auto high = Render(*device, 11);
    EXPECT_EQ(high, std::vector<int16_t>(22, 32767));
    down->Play(false);
    down2->Play(false);
    const auto low = Render(*device, 11);
    EXPECT_EQ(low, std::vector<int16_t>(22, -32768));
}

TEST_F(MixerTest, RefusesFormatsItCannotPlay) {
    struct Case {
        uint16_t tag, channels, bits;
        uint32_t rate;
    };
    for (const Case& c : {Case{2, 1, 16, 22050}, Case{1, 3, 16, 22050}, Case{1, 1, 24, 22050},
                          Case{1, 1, 16, 99}, Case{1, 2, 16, 100001}}) {
        plat::WAVEFORMATEX f = MakePcmFormat(c.channels, c.rate, c.bits);
        f.wFormatTag = c.tag;
        EXPECT_EQ(device->CreateBuffer(f, 64), nullptr)
            << c.tag << " " << c.channels << " " << c.bits << " " << c.rate;
    }
    plat::WAVEFORMATEX badAlign = MakePcmFormat(2, 22050, 16);
    // A 16-bit stereo frame takes 2 * 2 = 4 bytes, so a block size of 2 contradicts the other
    // fields.
    badAlign.nBlockAlign = 2;
    EXPECT_EQ(device->CreateBuffer(badAlign, 64), nullptr);
    EXPECT_NE(device->CreateBuffer(MakePcmFormat(2, 100000, 8), 64), nullptr);
}

TEST_F(MixerTest, NotificationsFireWhenTheCursorCrossesThem) {
    auto s = device->CreateStreamBuffer(MakePcmFormat(1, 22050, 16), 16, false);  // 8 frames
    std::vector<int> fired;
    // Positions are byte offsets, here the starts of frames 1, 3, 5 and 7, and the callback gets
    // the index of the position in this list.
    ASSERT_TRUE(s->SetNotifications({2, 6, 10, 14}, [&](int k, uint32_t) { fired.push_back(k); }));
    s->Play(true);
    Render(*device, 1);
    // The cursor now stands on byte 2, and standing on a position is not yet crossing it: frame 1
    // has to be played first.
    EXPECT_TRUE(fired.empty());
    Render(*device, 2);  // frames 1 and 2: crosses the first position
    EXPECT_EQ(fired, (std::vector<int>{0}));
    Render(*device, 7);  // frames 3..9 wrap around past three more
    // Ten frames in all are 20 bytes, which wraps to byte 4 of the 16-byte buffer: 6, 10 and 14
    // are passed, then 2 again.
    EXPECT_EQ(fired, (std::vector<int>{0, 1, 2, 3, 0}));
    EXPECT_FALSE(s->SetNotifications({16}, nullptr)) << "a position outside the buffer";
}

TEST_F(MixerTest, TheEndNoticeComesOncePerMixInWhichAOneShotEnded) {
    auto shortOne = Buffer(MakePcmFormat(1, 22050, 16), Samples16({1, 2, 3}));
    auto longOne = Buffer(MakePcmFormat(1, 22050, 16), Samples16({1, 2, 3, 4, 5, 6}));
    auto looped = Buffer(MakePcmFormat(1, 22050, 16), Samples16({1, 2}));
    std::vector<bool> playingWhenTold;
    // Told after the device's lock is let go: asking the buffers again is allowed.
    device->SetEndNotice(
        [&] { playingWhenTold.push_back((shortOne->GetStatus() | longOne->GetStatus()) != 0); });
    shortOne->Play(false);
    longOne->Play(false);
    looped->Play(true);
    Render(*device, 2);
    EXPECT_TRUE(playingWhenTold.empty());
    Render(*device, 2);  // the short one ends
    EXPECT_EQ(playingWhenTold, (std::vector<bool>{true}));
    EXPECT_FALSE(shortOne->IsPlaying());
    Render(*device, 1);
    EXPECT_EQ(playingWhenTold.size(), 1u) << "nothing ended in this mix";
    // Stop keeps the cursor, so the restarted buffer has one frame left; neither call may count as
    // an end.
    longOne->Stop();
    longOne->Play(false);
    Render(*device, 10);  // the long one ends; the looping one never does
    EXPECT_EQ(playingWhenTold, (std::vector<bool>{true, false}));
    EXPECT_TRUE(looped->IsPlaying());
    looped->Stop();
    Render(*device, 10);
    EXPECT_EQ(playingWhenTold.size(), 2u) << "a stop is no end";
}

TEST_F(MixerTest, PauseHoldsEverythingAndBackgroundSilencesAllButSticky) {
    auto a = Buffer(MakePcmFormat(1, 22050, 16), Samples16({5, 6, 7, 8}));
    auto music = device->CreateStreamBuffer(MakePcmFormat(1, 22050, 16), 8, true);
    music->Write(0, Samples16({100, 100, 100, 100}).data(), 8);
    a->Play(false);
    device->SetPaused(true);
    EXPECT_EQ(Render(*device, 2), (std::vector<int16_t>{0, 0, 0, 0}));
    EXPECT_EQ(a->GetCurrentPosition(), 0u);
    device->SetPaused(false);
    device->SetForeground(false);
    music->Play(true);
    EXPECT_EQ(Render(*device, 2), (std::vector<int16_t>{100, 100, 100, 100}));
    EXPECT_EQ(a->GetCurrentPosition(), 4u) << "silent but advancing";
    device->SetForeground(true);
    // The effect goes on from byte 4, the sample 7, on top of the music's 100.
    EXPECT_EQ(Render(*device, 1), (std::vector<int16_t>{107, 107}));
}

// On the SDL device (SDL's dummy driver in the tests) the mixing thread runs by
// itself a block at a time; the smoothed count moves between its blocks.
TEST(MixerSdlTest, PlayedFramesMoveSmoothlyBetweenTheDevicesBlocks) {
    plat::SetAudioBackend(AudioBackend::kSdl);
    auto device = AudioDevice::Open(22050);
    // Put back before the skip, so the tests that follow are headless whichever way this one ends;
    // the device already opened stays on SDL.
    plat::SetAudioBackend(AudioBackend::kHeadless);
    if (!device) GTEST_SKIP() << "no SDL audio driver";
    const auto f = MakePcmFormat(1, 22050, 16);
    // One second of samples, looped, so it does not run out within the 400 ms measured; only the
    // counts matter, not the contents.
    auto b = device->CreateBuffer(f, 22050 * 2);
    ASSERT_NE(b, nullptr);
    b->Play(true);
    std::vector<uint64_t> blocks, smooth;
    const uint32_t start = plat::NowMs();
    while (plat::TimeDiff(plat::NowMs(), start) < 400) {
        // The mixing thread goes on between these calls, so the smoothed count is held against a
        // count read after it, not against the one read before.
        const uint64_t exact = b->GetPlayedFrames();
        const uint64_t counted = b->GetPlayedFramesAt(plat::NowMs());
        EXPECT_LE(counted, b->GetPlayedFrames()) << "never past what was mixed";
        if (!smooth.empty()) {
            EXPECT_GE(counted, smooth.back()) << "never back";
        }
        if (blocks.empty() || exact != blocks.back()) blocks.push_back(exact);
        if (smooth.empty() || counted != smooth.back()) smooth.push_back(counted);
        plat::SleepMs(2);
    }
    ASSERT_GE(blocks.size(), 3u) << "the device mixed";
    EXPECT_GT(smooth.size(), 2 * blocks.size()) << "the count moved between the blocks";
}

TEST(MixerBackendTest, NoDeviceOpensNothing) {
    plat::SetAudioBackend(AudioBackend::kNone);
    EXPECT_EQ(AudioDevice::Open(22050), nullptr);
    plat::SetAudioBackend(AudioBackend::kHeadless);
}

}  // namespace
