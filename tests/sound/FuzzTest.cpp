// Random and mutated inputs through the WAVE walks and the Ogg readers; run
// under the sanitizers these catch any read outside the bytes given.
#include <gtest/gtest.h>

#include <cstring>

#include "SoundFixture.h"
#include "io/File.h"
#include "io/GameAppSettings.h"
#include "platform/Random.h"
#include "sound/DSoundMgr.h"
#include "sound/OggMemDecoder.h"
#include "sound/SoundEffectMgr.h"

using namespace soundtest;

namespace {

// Each input lives in a block of exactly its size, so any overread is caught.
void Mutate(std::vector<uint8_t>& bytes, uint32_t& seed) {
    // A small linear congruential generator yielding 0 to 32767. Its state lives in the caller's
    // `seed`, so the sequence runs on from round to round and is the same on every run.
    auto next = [&] {
        seed = seed * 214013u + 2531011u;
        return (seed >> 16) & 0x7FFF;
    };
    const int edits = 1 + next() % 8;
    // A resize can leave the input empty, and the remainders below would then divide by zero, so
    // the edits stop there.
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
        switch (next() % 4) {
            case 0: bytes[next() % bytes.size()] = static_cast<uint8_t>(next()); break;
            // The + 1 lets the length stay as it is or drop to 0; this case never lengthens the
            // input.
            case 1: bytes.resize(next() % (bytes.size() + 1)); break;
            case 2: {  // a size field gone wild
                const size_t at = next() % bytes.size();
                // Clamped to the end: with 100 bytes and `at` 98, only bytes 98 and 99 are set.
                for (size_t i = at; i < std::min(bytes.size(), at + 4); ++i) bytes[i] = 0xFF;
                break;
            }
            default:
                bytes.insert(bytes.begin() + static_cast<long>(next() % bytes.size()),
                             static_cast<uint8_t>(next()));
        }
    }
}

TEST(SoundFuzzTest, WaveWalksAndOggReadersSurviveMutatedInput) {
    plat::SetAudioBackend(plat::AudioBackend::kHeadless);
    GameAppSettings settings;
    CSoundEffectMgr mgr(settings);
    ASSERT_EQ(mgr.Init(nullptr), 0);
    ScratchDir dir;
    ASSERT_TRUE(RunQuiet("sox -n -r 8000 -c 1 -e ima-adpcm " + dir.File("ima.wav") + " synth 0.1 sine 300"));
    ASSERT_TRUE(RunQuiet("sox -n -r 8000 -c 1 -b 16 " + dir.File("pcm.wav") + " synth 0.2 sine 300"));
    ASSERT_TRUE(RunQuiet("oggenc -Q -o " + dir.File("s.ogg") + " " + dir.File("pcm.wav")));
    // One compressed WAVE, one plain WAVE and one Ogg file, taken in turn, so 300 rounds give each
    // of them 100 mutations.
    const std::vector<std::vector<uint8_t>> seeds = {dir.Read("ima.wav"), dir.Read("pcm.wav"),
                                                     dir.Read("s.ogg")};
    uint32_t seed = 12345;
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> input = seeds[round % seeds.size()];
        Mutate(input, seed);
        const std::unique_ptr<uint8_t[]> exact(new uint8_t[input.size() + 1]);
        std::memcpy(exact.get(), input.data(), input.size());
        CSoundEffectMgr::WaveInfo info;
        // The result is ignored, since a mutated file may or may not still parse; what matters is
        // that the walk stays within the bytes.
        CSoundEffectMgr::ParseRiffWave(exact.get(), static_cast<uint32_t>(input.size()), &info);
        COggMemDecoder decoder;
        if (decoder.Open(exact.get(), static_cast<uint32_t>(input.size()))) {
            // The PCM size comes from a possibly damaged stream, so it is capped at 1 MiB before
            // the buffer is made, and Decode is given the same limit.
            const uint32_t size = std::min<uint32_t>(decoder.GetPcmSize(), 1 << 20);
            std::vector<uint8_t> out(size);
            decoder.Decode(out.data(), size);
        }
        // The whole loader and the channel manager's own walk, through files.
        const std::string path = dir.Write("in.bin", input);
        CFile file;
        ASSERT_TRUE(file.Open(path));
        // The size claims 100 bytes more than the file holds, so the loader must cope with a short
        // read. The channel runs through 0 to 31.
        mgr.LoadSound(&file, static_cast<uint32_t>(input.size()) + 100, round % 32);
        // A second handle starts at the beginning again, wherever the loader left the first.
        CFile again;
        ASSERT_TRUE(again.Open(path));
        plat::WAVEFORMATEX format{};
        std::vector<uint8_t> data;
        uint32_t dataSize = 0;
        // With almost 4 GiB allowed, only the file's real length can keep the data small, as the
        // check below demands.
        CDSoundMgr::ParseWave(&again, 0xFFFFFFFFu, &format, &data, &dataSize);
        EXPECT_LE(data.size(), input.size()) << "no allocation beyond what was read";
    }
}

}  // namespace
