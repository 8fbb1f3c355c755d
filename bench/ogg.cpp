// Decoding an Ogg piece in memory against oggdec on the same file. The piece is
// made at bench time (sox tone, oggenc); goal: at least 0.9x oggdec's speed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "sound/OggMemDecoder.h"

namespace {

const std::string kDir = "/tmp/tl_bench_ogg";

const std::vector<uint8_t>& Piece() {
    static const std::vector<uint8_t> bytes = [] {
        std::system(("mkdir -p " + kDir).c_str());
        std::system(
            ("sox -n -r 44100 -c 2 -b 16 " + kDir + "/p.wav synth 30 pinknoise gain -6 >/dev/null 2>&1")
                .c_str());
        std::system(("oggenc -Q -o " + kDir + "/p.ogg " + kDir + "/p.wav").c_str());
        std::ifstream in(kDir + "/p.ogg", std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }();
    return bytes;
}

void BM_OggMemDecoder(benchmark::State& state) {
    const auto& ogg = Piece();
    for (auto _ : state) {
        COggMemDecoder decoder;
        if (!decoder.Open(ogg.data(), static_cast<uint32_t>(ogg.size()))) {
            state.SkipWithError("the piece could not be made");
            return;
        }
        std::vector<uint8_t> pcm(decoder.GetPcmSize());
        decoder.Decode(pcm.data(), static_cast<uint32_t>(pcm.size()));
        benchmark::DoNotOptimize(pcm.data());
    }
}
BENCHMARK(BM_OggMemDecoder)->Unit(benchmark::kMillisecond);

// oggdec decoding the same file to a raw file in /tmp (its own process start included).
void BM_Oggdec(benchmark::State& state) {
    Piece();
    const std::string command = "oggdec -Q -R -o " + kDir + "/p.raw " + kDir + "/p.ogg";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("oggdec failed");
            return;
        }
    }
}
BENCHMARK(BM_Oggdec)->Unit(benchmark::kMillisecond);

}  // namespace
