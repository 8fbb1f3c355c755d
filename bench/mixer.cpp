// Mixing 42 playing channels at 44100 Hz: one second of output must take at
// most 10 ms (1% of one core). Sounds are 22050 Hz so the resampling path runs.
// The idle game mixes only its music: one device block of one stereo buffer at
// the output rate, against a plain copy of the block's samples as reference.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/audio/AudioDevice.h"

namespace {

void BM_Mix42Channels(benchmark::State& state) {
    plat::SetAudioBackend(plat::AudioBackend::kHeadless);
    auto device = plat::AudioDevice::Open(44100);
    std::vector<std::shared_ptr<plat::AudioBuffer>> buffers;
    for (int c = 0; c < 42; ++c) {
        const auto f = plat::MakePcmFormat(static_cast<uint16_t>(c % 2 + 1), c % 3 ? 22050 : 44100, 16);
        std::vector<uint8_t> data(f.nAvgBytesPerSec * 2);
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + c);
        auto b = device->CreateBuffer(f, static_cast<uint32_t>(data.size()));
        b->Write(0, data.data(), static_cast<uint32_t>(data.size()));
        b->SetVolume(-600 - 50 * c);
        b->Play(true);
        buffers.push_back(b);
    }
    std::vector<int16_t> out(1024 * 2);
    for (auto _ : state) {
        // One second of output in device-sized blocks.
        for (int block = 0; block < 44100 / 1024 + 1; ++block) device->RenderFrames(out.data(), 1024);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel("per second of output; goal <= 10 ms");
}
BENCHMARK(BM_Mix42Channels)->Unit(benchmark::kMillisecond);

// The SDL device's block at 44100 Hz.
constexpr uint32_t kBlockFrames = 2048;

void BM_MixMusicBlock(benchmark::State& state) {
    plat::SetAudioBackend(plat::AudioBackend::kHeadless);
    auto device = plat::AudioDevice::Open(44100);
    const auto f = plat::MakePcmFormat(2, 44100, 16);
    std::vector<uint8_t> data(f.nAvgBytesPerSec * 8);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13);
    auto music = device->CreateStreamBuffer(f, static_cast<uint32_t>(data.size()), true);
    music->Write(0, data.data(), static_cast<uint32_t>(data.size()));
    music->SetVolume(-300);
    music->Play(true);
    std::vector<int16_t> out(kBlockFrames * 2);
    for (auto _ : state) {
        device->RenderFrames(out.data(), kBlockFrames);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel("one device block of the music alone");
}
BENCHMARK(BM_MixMusicBlock)->Unit(benchmark::kMicrosecond);

void BM_CopyMusicBlockReference(benchmark::State& state) {
    std::vector<int16_t> in(kBlockFrames * 2, 1234), out(kBlockFrames * 2);
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), out.size() * sizeof(int16_t));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel("memcpy of the same block");
}
BENCHMARK(BM_CopyMusicBlockReference)->Unit(benchmark::kMicrosecond);

}  // namespace
