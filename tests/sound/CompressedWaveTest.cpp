// IEEE float and MS ADPCM WAVE sounds decode as an independent decoder (sox)
// decodes them, float samples past full scale clip, and a load never asks for more
// memory than the entry holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "SoundFixture.h"
#include "game/GameApp.h"
#include "io/File.h"
#include "io/GameAppSettings.h"
#include "sound/DSoundMgr.h"
#include "sound/SoundEffectMgr.h"

// This file replaces the global allocation functions, which pair malloc with free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// The largest single allocation while watched. Requests above 1 GiB are refused
// while watching, so an oversized request fails the test without taking the memory.
namespace {
// Set only around the LoadSound call under test, so allocations by the fixture, gtest and the file
// setup are neither counted nor refused.
std::atomic<bool> g_watch{false};
std::atomic<size_t> g_largest{0};
}  // namespace

void* operator new(std::size_t n) {
    if (g_watch.load(std::memory_order_relaxed)) {
        size_t seen = g_largest.load();
        // A failed exchange reloads `seen` with the current maximum, so the loop ends either when
        // n is stored or when another thread has stored something at least as large.
        while (n > seen && !g_largest.compare_exchange_weak(seen, n)) {
        }
        // The size is recorded before the refusal, so an oversized request still shows in
        // g_largest when the caller catches bad_alloc.
        if (n > (size_t{1} << 30)) throw std::bad_alloc();
    }
    // malloc(0) may return null, which would look like a failure here, so a zero-size request
    // takes one byte.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        // Going through the throwing form means nothrow requests are counted and refused by the
        // same rule; the refusal becomes a null pointer.
        return ::operator new(n);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

using namespace soundtest;

namespace {

// Expects a 16-bit WAVE. The parser gives the data chunk's place within `wav`, and the bytes are
// copied out because that offset need not be aligned for int16_t.
std::vector<int16_t> DataSamples(const std::vector<uint8_t>& wav) {
    CSoundEffectMgr::WaveInfo info;
    EXPECT_TRUE(CSoundEffectMgr::ParseRiffWave(wav.data(), static_cast<uint32_t>(wav.size()), &info));
    std::vector<int16_t> out(info.dataSize / 2);
    std::memcpy(out.data(), wav.data() + info.dataOffset, out.size() * 2);
    return out;
}

// Members are built in declaration order, so `settings` has to stay above `mgr`, which is
// constructed from it. SetUp picks the headless backend before Init, and `ds` is only set once
// Init has succeeded.
class CompressedWaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::SetAudioBackend(plat::AudioBackend::kHeadless);
        theApp.sePercent = 100;
        ASSERT_EQ(mgr.Init(nullptr), 0);
        ds = mgr.GetDSoundMgr();
    }

    uint8_t LoadFile(const std::string& name, const std::vector<uint8_t>& bytes, int channel) {
        CFile file;
        EXPECT_TRUE(file.Open(dir.Write(name, bytes)));
        return mgr.LoadSound(&file, static_cast<uint32_t>(bytes.size()), channel);
    }

    // The channel's sound as the device plays it (left side), `frames` long.
    std::vector<int16_t> Played(int channel, size_t frames, int channels) {
        // Full volume with effects at 100 percent leaves the samples unscaled, so they can be
        // compared with the decoder's output.
        ds->SetVolume(channel, 255);
        ds->Play(channel, 0, 0);
        const auto stereo = Render(*ds->GetDevice(), static_cast<uint32_t>(frames));
        std::vector<int16_t> out;
        for (size_t i = 0; i < frames; ++i) {
            // A mono sound gives one sample per frame and a stereo sound two, interleaved like the
            // data of a WAVE file.
            out.push_back(stereo[2 * i]);
            if (channels == 2) out.push_back(stereo[2 * i + 1]);
        }
        return out;
    }

    ScratchDir dir;
    GameAppSettings settings;
    CSoundEffectMgr mgr{settings};
    CDSoundMgr* ds = nullptr;
};

TEST_F(CompressedWaveTest, FloatAndMsAdpcmDecodeAsSoxDoes) {
    struct Case {
        const char* encoding;
        int channels;
        int tolerance;  // float to 16 bits may round the other way at a half
    };
    for (const Case& c : {Case{"-e floating-point -b 32", 1, 1}, Case{"-e floating-point -b 64", 2, 1},
                          Case{"-e ms-adpcm", 2, 0}, Case{"-e ms-adpcm", 1, 0}}) {
        SCOPED_TRACE(c.encoding);
        const std::string name = "in.wav";
        ASSERT_TRUE(RunQuiet("sox -n -r 22050 -c " + std::to_string(c.channels) + " " + c.encoding + " " +
                             dir.File(name) + " synth 0.3 sine 440 gain -6"));
        // -D turns off sox's dithering, whose added noise would break the zero tolerance of the
        // ADPCM cases.
        ASSERT_TRUE(RunQuiet("sox -D " + dir.File(name) + " -e signed-integer -b 16 " + dir.File("ref.wav")));
        const auto reference = DataSamples(dir.Read("ref.wav"));
        ASSERT_EQ(LoadFile(name, dir.Read(name), 5), 1);
        const size_t frames = reference.size() / size_t(c.channels);
        // Two frames more than the reference are rendered so that stray samples after the end show
        // up; the last check wants these 2 * channels samples to be zero.
        const auto out = Played(5, frames + 2, c.channels);
        int worst = 0, peak = 0;
        for (size_t i = 0; i < reference.size(); ++i) {
            worst = std::max(worst, std::abs(int(out[i]) - int(reference[i])));
            peak = std::max(peak, std::abs(int(out[i])));
        }
        EXPECT_LE(worst, c.tolerance);
        EXPECT_GT(peak, 15000) << "a -6 dB sine peaks near half of full scale";
        EXPECT_EQ(std::vector<int16_t>(out.begin() + long(reference.size()), out.end()),
                  std::vector<int16_t>(size_t(2 * c.channels), 0))
            << "nothing after the reference's last sample";
    }
}

TEST_F(CompressedWaveTest, FloatSamplesPastFullScaleClip) {
    const std::vector<float> floats{0.5f, -0.25f, 1.5f, -2.0f, 1.0f, -1.0f, 0.0f, 0.999f};
    // Full scale is 32768: 0.5 gives 16384 and 0.999 gives 32735.2, rounded to 32735. 1.0 would
    // give 32768, one more than 16 bits hold, so it clips to 32767, while -1.0 fits exactly.
    const std::vector<int16_t> want{16384, -8192, 32767, -32768, 32767, -32768, 0, 32735};
    plat::WAVEFORMATEX f = plat::MakePcmFormat(1, 22050, 32);
    f.wFormatTag = 0x0003;
    std::vector<uint8_t> data(floats.size() * 4);
    std::memcpy(data.data(), floats.data(), data.size());
    std::vector<uint8_t> fact;
    PutU32(fact, static_cast<uint32_t>(floats.size()));
    const auto wav = Riff({{"fmt ", FormatBody(f, 18)}, {"fact", fact}, {"data", data}});
    ASSERT_EQ(LoadFile("f.wav", wav, 6), 1);
    const auto out = Played(6, floats.size(), 1);
    EXPECT_EQ(out, want);
}

TEST_F(CompressedWaveTest, ALoadAsksForNoMoreThanTheEntryHolds) {
    const auto wav = PcmWav(plat::MakePcmFormat(1, 22050, 16), Samples16({100, 200, 300, 400}));
    const std::string path = dir.Write("p.wav", wav);
    struct Case {
        const char* what;
        int64_t position;  // -1: the file is closed
        uint8_t loads;
    };
    for (const Case& c :
         {Case{"from its start", 0, 1}, Case{"past its end", 4096, 0}, Case{"closed", -1, 0}}) {
        CFile file;
        ASSERT_TRUE(file.Open(path));
        if (c.position > 0) {
            // The file holds only four samples and its headers, so at 4096 there is nothing left
            // to read and the load must fail.
            ASSERT_EQ(file.Seek(c.position, CFile::begin), c.position);
        } else if (c.position < 0) {
            file.Close();
        }
        g_largest = 0;
        g_watch = true;
        // The size claims almost 4 GiB, so a loader that trusted it for its buffer would exceed
        // the 1 MiB bound checked below.
        const uint8_t loaded = mgr.LoadSound(&file, 0xFFFFFFFFu, 7);
        // Watching ends before the checks, whose own messages may allocate.
        g_watch = false;
        EXPECT_EQ(loaded, c.loads) << c.what;
        EXPECT_LT(g_largest.load(), size_t{1} << 20) << c.what;
    }
}

}  // namespace
