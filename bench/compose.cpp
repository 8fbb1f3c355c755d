// Composing a whole 640x480 frame from the displayed slot (no message windows)
// against a plain copy of the same bytes. Goal: at most twice the copy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/ComposeFrame.h"
#include "graphics/Surface.h"
#include "graphics/VramManager.h"

static void BM_ComposeFullFrame(benchmark::State& state) { RunPlainCompose(state); }
BENCHMARK(BM_ComposeFullFrame);

static void BM_MemcpyFullFrame(benchmark::State& state) {
    std::vector<uint8_t> src(640 * 480 * 4, 7), dst(640 * 480 * 4);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 640 * 480 * 4);
}
BENCHMARK(BM_MemcpyFullFrame);
