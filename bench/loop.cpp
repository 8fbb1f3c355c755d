// The real game loop in the headless backend: passes per second while a script
// computes, and CPU time per second of wall time while the game has nothing to do.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "bench/BenchGame.h"
#include "game/GameApp.h"
#include "platform/Backend.h"
#include "platform/Clock.h"
#include "platform/audio/AudioDevice.h"
#include "platform/headless/Headless.h"

namespace {

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void Setup() {
    plat::UseHeadlessBackend();
    plat::SetAudioBackend(plat::AudioBackend::kHeadless);
}

// A script of plain instructions, one per pass, ending the game after the last.
void BM_LoopBusy(benchmark::State& state) {
    Setup();
    const int kInstructions = 200000;
    std::string source;
    for (int i = 0; i < kInstructions; ++i) source += " HINC 0\n";
    source += " ED\n";
    GameFolder folder(source);
    int64_t passes = 0;
    for (auto _ : state) {
        plat::headless::Reset();
        theApp.ResetToConstructed();
        theApp.Run();
        passes += kInstructions + 1;
    }
    state.counters["passes_per_s"] = benchmark::Counter(double(passes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoopBusy)->Unit(benchmark::kMillisecond)->UseRealTime();

// The game minimised: every pass finds nothing to do. Measured on the real clock
// for one second in the middle; then the player closes the window and answers yes.
void BM_LoopWaiting(benchmark::State& state) {
    Setup();
    GameFolder folder("loop:\n HINC 0\n JP loop\n");
    double cpuPerWall = 0;
    for (auto _ : state) {
        plat::headless::Reset();
        theApp.ResetToConstructed();
        uint32_t start = plat::NowMs();
        plat::headless::ScheduleMinimize(start + 20, true);
        plat::headless::ScheduleClose(start + 1300);
        plat::headless::QueueMessageBoxAnswer(6);
        // Sampled from beside the loop, so start-up and closing stay out of the figure.
        std::thread sampler([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            double cpuBefore = CpuSeconds();
            auto wallBefore = std::chrono::steady_clock::now();
            std::this_thread::sleep_for(std::chrono::seconds(1));
            double wall =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
            cpuPerWall = (CpuSeconds() - cpuBefore) / wall;
        });
        theApp.Run();
        sampler.join();
    }
    state.counters["cpu_per_wall_percent"] = cpuPerWall * 100.0;
}
BENCHMARK(BM_LoopWaiting)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
