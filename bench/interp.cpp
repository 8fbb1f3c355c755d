// Instructions per second of the interpreter on a tight HINC / IF / JP loop, run
// by the real game loop in the headless backend: the application's idle passes,
// one instruction each, until the script's ED ends the game.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchGame.h"
#include "game/GameApp.h"
#include "platform/Backend.h"
#include "platform/audio/AudioDevice.h"
#include "platform/headless/Headless.h"

namespace {

constexpr int kRounds = 400000;

void BM_TightLoop(benchmark::State& state) {
    plat::UseHeadlessBackend();
    plat::SetAudioBackend(plat::AudioBackend::kHeadless);
    GameFolder folder("        HS 1, " + std::to_string(kRounds) +
                      "\n"
                      "loop:   HINC 0\n"
                      "        IF v0 >= v1 goto done\n"
                      "        JP loop\n"
                      "done:   ED\n");
    int64_t instructions = 0;
    for (auto _ : state) {
        plat::headless::Reset();
        theApp.ResetToConstructed();
        theApp.Run();
        // HS, then three instructions a round but the last, which leaves after IF, and ED.
        instructions += 1 + 3 * int64_t(kRounds) - 1 + 1;
    }
    if (!plat::headless::MessageBoxes().empty())
        state.SkipWithError(
            ("the game did not run to its end: " + plat::headless::MessageBoxes()[0].textCp932).c_str());
    state.SetItemsProcessed(instructions);
}
BENCHMARK(BM_TightLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
