// The sound scenario played through SDL's audio path: the real audio callback
// runs our mixer, SDL's disk driver records what a player would have heard into
// a file, and the game runs in real time beside it. The recording must hold the
// music, the awaited effect and the awaited voice in the order the script asks.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "support/SoundGameFixture.h"

namespace {

using soundgame::ToneShare;
using soundgame::ToneWave;

constexpr double kMusicA = 330, kMusicB = 550, kEffect = 880, kVoice = 1320;

class SdlAudioScenarioTest : public soundgame::SoundGameTest {
protected:
    void SetUp() override {
        SoundGameTest::SetUp();
        recording = root + "/heard.raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", recording.c_str(), 1);
        plat::SetAudioBackend(plat::AudioBackend::kSdl);
    }
    void TearDown() override {
        plat::SetAudioBackend(plat::AudioBackend::kHeadless);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("SDL_DISKAUDIOFILE");
        SoundGameTest::TearDown();
    }

    // One pass of the game loop with the game clock following the real one, as
    // the audio callback does.
    bool RealTimePass() {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const auto elapsed = std::chrono::steady_clock::now() - started_at;
        clock->Set(now + uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
        return theApp.OnIdle(0);
    }

    // The left side of the recording (signed 16-bit stereo at the output rate).
    std::vector<int16_t> ReadRecording() const {
        std::ifstream in(recording, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<int16_t> left;
        for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
            left.push_back(int16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8)));
        return left;
    }

    std::string recording;
    std::chrono::steady_clock::time_point started_at;
};

TEST_F(SdlAudioScenarioTest, TheRecordedOutputHoldsTheTonesInOrder) {
    WriteOgg("WMSC/THEME.ogg", {{kMusicA, 500}, {kMusicB, 500}});
    WriteSound("SE/CHIME", ToneWave({{kEffect, 1500}}));
    WriteSound("VOICE/HELLO", ToneWave({{kVoice, 600}}));
    StartWith(
        "ML \"THEME.ogg\", 0\n"
        "SER \"CHIME\", 3\n"
        "SEP 3, 0\n"
        "HS 1, 1\n"
        "MS\n"
        "PCML \"HELLO\"\n"
        "PCMON 0\n"
        "HS 2, 1\n"
        "loop: JP loop\n");
    ASSERT_FALSE(Device()->IsHeadless()) << "the game must play through SDL's device";
    const uint32_t rate = Rate();
    started_at = std::chrono::steady_clock::now();
    while (vm->GetVariable(2) == 0 &&
           std::chrono::steady_clock::now() - started_at < std::chrono::seconds(10))
        ASSERT_TRUE(RealTimePass());
    ASSERT_EQ(vm->GetVariable(2), 1) << "the scenario did not reach its end";
    const auto quiet_from = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - quiet_from < std::chrono::milliseconds(400))
        ASSERT_TRUE(RealTimePass());
    // Closing the device ends the recording.
    theApp.ExitInstance();
    started = false;

    const std::vector<int16_t> heard = ReadRecording();
    ASSERT_GT(heard.size(), size_t(rate) * 2) << "the disk driver recorded too little";
    auto share = [&](double hz, int64_t fromMs, uint32_t lengthMs) {
        if (fromMs < 0) return 0.0;
        return ToneShare(heard, size_t(rate) * size_t(fromMs) / 1000, size_t(rate) * lengthMs / 1000, hz,
                         rate);
    };
    // The recording starts when the device opens, so the tones are found by their
    // onsets: the effect's first 20 ms, then the voice's after the effect.
    auto onset = [&](double hz, int64_t afterMs) -> int64_t {
        for (int64_t ms = afterMs; size_t(ms) * rate / 1000 + rate / 50 < heard.size(); ms += 5)
            if (share(hz, ms, 20) > 0.3) return ms;
        return -1;
    };
    const int64_t effect = onset(kEffect, 0);
    ASSERT_GE(effect, 0) << "the effect is never heard";
    const int64_t voice = onset(kVoice, effect);
    ASSERT_GE(voice, 0) << "the voice is never heard";
    EXPECT_GT(voice, effect + 1400) << "the voice must wait for the effect's end";

    // The music began one pass before the effect: its first tone, its second, and
    // its first again after the loop seam, each together with the effect.
    struct Window {
        int64_t from;
        uint32_t length;
        double present[2];
        double absent[2];
    } windows[] = {
        {effect + 80, 300, {kMusicA, kEffect}, {kMusicB, kVoice}},
        {effect + 580, 300, {kMusicB, kEffect}, {kMusicA, kVoice}},
        {effect + 1080, 300, {kMusicA, kEffect}, {kMusicB, kVoice}},
        {voice + 50, 400, {kVoice, kVoice}, {kMusicA, kEffect}},
    };
    for (const Window& w : windows) {
        for (double hz : w.present) EXPECT_GT(share(hz, w.from, w.length), 0.3) << hz << " Hz at " << w.from;
        for (double hz : w.absent) EXPECT_LT(share(hz, w.from, w.length), 0.02) << hz << " Hz at " << w.from;
    }
    EXPECT_LT(share(kMusicB, voice + 50, 400), 0.02) << "the music stopped before the voice";
    // After the voice the output is silent.
    const size_t quiet = size_t(rate) * size_t(voice + 700) / 1000;
    ASSERT_LT(quiet + rate / 10, heard.size()) << "the recording ends too early";
    double sum = 0;
    for (size_t i = quiet; i < quiet + rate / 10; ++i) sum += double(heard[i]) * heard[i];
    EXPECT_LT(std::sqrt(sum / double(rate / 10)), 50.0);
}

}  // namespace
