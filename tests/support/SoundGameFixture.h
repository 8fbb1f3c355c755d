// A whole headless game with sound: the game folder of GameFolderTest plus "SE",
// "VOICE" and "WMSC" folders, the headless audio device, and passes that render
// the device's output for the time they advance the clock, so a test can look for
// tones in what a player would have heard.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/GameApp.h"
#include "game/GameWnd.h"
#include "platform/audio/AudioDevice.h"
#include "script/ScriptVM.h"
#include "sound/BgmStream.h"
#include "sound/DSoundMgr.h"
#include "sound/MoviePlayer.h"
#include "sound/SoundEffectMgr.h"
#include "support/GameWndFixture.h"
#include "tools/wave/Wave.h"

namespace soundgame {

// One tone of a piece: frequency (0 silence) and length.
struct Tone {
    double hz;
    uint32_t ms;
};

// 16-bit mono PCM WAVE of the tones in turn, amplitude 6000.
inline std::string ToneWave(const std::vector<Tone>& tones, uint32_t rate = 22050) {
    std::vector<int16_t> samples;
    for (const Tone& t : tones) {
        const uint32_t n = rate * t.ms / 1000;
        for (uint32_t i = 0; i < n; ++i)
            samples.push_back(
                int16_t(t.hz == 0 ? 0 : std::lround(6000 * std::sin(2 * M_PI * t.hz * i / rate))));
    }
    const std::vector<uint8_t> wave = tlwave::PcmWave(samples, rate);
    return std::string(wave.begin(), wave.end());
}

// The share of the window's energy at `hz` (about 1 for a pure tone, 1/k for k
// equal tones, near 0 when absent). The window should hold whole cycles.
inline double ToneShare(const std::vector<int16_t>& mono, size_t first, size_t count, double hz,
                        uint32_t rate) {
    if (first + count > mono.size() || count == 0) return 0;
    const double w = 2 * M_PI * hz / rate;
    const double coeff = 2 * std::cos(w);
    double s1 = 0, s2 = 0, energy = 0;
    for (size_t i = first; i < first + count; ++i) {
        const double x = mono[i];
        energy += x * x;
        const double s0 = x + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    if (energy == 0) return 0;
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return power / (energy * double(count) / 2);
}

class SoundGameTest : public GameFolderTest {
protected:
    void SetUp() override {
        GameFolderTest::SetUp();
        plat::SetAudioBackend(plat::AudioBackend::kHeadless);
        for (const char* kind : {"SE", "VOICE", "WMSC"})
            std::filesystem::create_directories(game + "/" + kind);
        now = 200000;
    }

    void WriteSound(const std::string& relative, const std::string& bytes) {
        std::ofstream(game + "/" + relative, std::ios::binary) << bytes;
    }
    // An Ogg Vorbis entry encoded by oggenc from the tones.
    void WriteOgg(const std::string& relative, const std::vector<Tone>& tones) {
        const std::string wav = root + "/ogg-source.wav";
        std::ofstream(wav, std::ios::binary) << ToneWave(tones);
        const std::string command = "oggenc -Q -q 6 -o '" + game + "/" + relative + "' '" + wav + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    // Starts the game on the scenario with every sound on at full level.
    void StartWith(const char* scenario) {
        WriteScenario("START", scenario);
        ASSERT_TRUE(Start());
        ASSERT_NE(g_pGameWnd, nullptr);
        vm = g_pGameWnd->GetVm();
        ASSERT_NE(vm, nullptr);
        theApp.bgmOn = theApp.seOn = theApp.voiceOn = 1;
        theApp.voiceAvailable = 1;
        theApp.bgmLevel = theApp.seLevel = theApp.voiceLevel = 255;
        theApp.bgmPercent = theApp.sePercent = theApp.voicePercent = 100;
        ASSERT_NE(Channels(), nullptr);
    }

    CDSoundMgr* Channels() const { return g_pGameWnd->GetSoundMgr()->GetDSoundMgr(); }
    plat::AudioDevice* Device() const { return Channels()->GetDevice(); }
    uint32_t Rate() const { return Device()->OutputRate(); }

    // Renders `ms` of output (kept as the left side), advances the clock by as
    // much, lets the music's fade take the step the clock has come to, and runs
    // one pass of the game loop.
    bool Pass(uint32_t ms = 20) {
        const uint32_t frames = Rate() * ms / 1000;
        std::vector<int16_t> out(size_t(frames) * 2);
        Device()->RenderFrames(out.data(), frames);
        for (uint32_t i = 0; i < frames; ++i) heard.push_back(out[2 * size_t(i)]);
        if (CBgmStream* stream = Channels()->GetBgmStream()) stream->WaitForRefills(2000);
        if (CMoviePlayer* movie = g_pGameWnd->GetMovie()) movie->WaitForDecoder(2000);
        now += ms;
        clock->Set(now);
        if (CBgmStream* stream = Channels()->GetBgmStream()) stream->WaitForFadeStep(2000);
        return theApp.OnIdle(0);
    }
    // Passes until the interpreter is idle at the next instruction (or a limit).
    void PassUntilIdle(int maxPasses = 500) {
        for (int i = 0; i < maxPasses && vm->GetCurrentOp() != CScriptVM::kWaitIdle; ++i) ASSERT_TRUE(Pass());
    }
    // Runs the passes that execute `count` instructions that end at once.
    void Steps(int count) {
        for (int i = 0; i < count; ++i) ASSERT_TRUE(Pass());
    }

    // Share of a tone in the output heard from `fromMs` for `lengthMs`.
    double Share(double hz, uint32_t fromMs, uint32_t lengthMs) const {
        return ToneShare(heard, size_t(Rate()) * fromMs / 1000, size_t(Rate()) * lengthMs / 1000, hz, Rate());
    }
    double Rms(uint32_t fromMs, uint32_t lengthMs) const {
        const size_t first = size_t(Rate()) * fromMs / 1000, n = size_t(Rate()) * lengthMs / 1000;
        double sum = 0;
        for (size_t i = first; i < first + n && i < heard.size(); ++i) sum += double(heard[i]) * heard[i];
        return n ? std::sqrt(sum / double(n)) : 0;
    }

    CScriptVM* vm = nullptr;
    uint32_t now = 0;
    std::vector<int16_t> heard;
};

}  // namespace soundgame
