// Instructions per second of the interpreter on a tight HINC / IF / JP loop, run
// pass by pass as the idle loop drives it (ContinueOp, then Step).
#include <benchmark/benchmark.h>

#include <memory>

#include "script/ScriptVM.h"
#include "tools/asm/Assembler.h"

namespace {

constexpr const char kLoop[] = R"(
        HS 1, 100000000
loop:   HINC 0
        IF v0 >= v1 goto done
        JP loop
done:   ED
)";

void BM_TightLoop(benchmark::State& state) {
    auto source = std::make_unique<MemoryScenarioSource>();
    source->Add("START", tlasm::AssembleOrThrow(kLoop));
    CScriptVM vm(std::move(source));
    uint32_t now = 0;
    int64_t instructions = 0;
    for (auto _ : state) {
        for (int i = 0; i < 3000; ++i) {
            if (vm.ContinueOp(now)) benchmark::DoNotOptimize(vm.Step());
        }
        instructions += 3000;
        ++now;
    }
    if (vm.IsStopped() || vm.IsEndReached()) state.SkipWithError("the loop ended early");
    state.SetItemsProcessed(instructions);
}
BENCHMARK(BM_TightLoop);

}  // namespace
