#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "VmFixture.h"
#include "game/GameApp.h"
#include "platform/audio/AudioDevice.h"
#include "script/ScriptVM.h"
#include "script/VarArray.h"
#include "support/GameWndFixture.h"
#include "support/ScratchDir.h"
#include "tools/asm/Assembler.h"

namespace {

namespace fs = std::filesystem;

// Sum of the squares 0..9 through a gosub in a loop, then Fibonacci(20) in a
// sub-scenario, checked by the script itself.
constexpr const char kStart[] = R"(
        HLN 99                ; 100 variables
        HS 0, 0               ; i
        HS 1, 0               ; sum
loop:   IF v0 >= 10 goto done
        JS square
        CALC 1, v1 + v2
        HINC 0
        JP loop
done:   LSBS "FIB"
        IF v10 == 6765 && v1 == 285 set 20 = 1
        ED
square: CALC 2, v0 * v0
        RT
)";

constexpr const char kFib[] = R"(
        HS 11, 0
        HS 12, 1
        HS 13, 0
next:   IF v13 >= 20 goto out
        CALC 14, v11 + v12
        HS 11, v12
        HS 12, v14
        HINC 13
        JP next
out:    HS 10, v11
        SRET
)";

void ExpectComputed(CScriptVM& vm) {
    EXPECT_FALSE(vm.IsStopped()) << vm.GetLastMessage();
    EXPECT_TRUE(vm.IsEndReached());
    EXPECT_EQ(vm.GetVariable(1), 285);
    EXPECT_EQ(vm.GetVariable(10), 6765);
    EXPECT_EQ(vm.GetVariable(20), 1);
    EXPECT_EQ(vm.Variables().GetCount(), 100);
    EXPECT_EQ(vm.GetScenarioName(), "START");
}

TEST(EndToEnd, AssembledScenariosComputeAndEnd) {
    VmFixture h;
    h.AddScenario("START", kStart);
    h.AddScenario("FIB", kFib);
    EXPECT_LT(h.Run(), 100000);
    ExpectComputed(*h.vm);
}

TEST(EndToEnd, ScenariosComeFromTheGamesScenarioKind) {
    ScratchDir scratch;
    const fs::path game = scratch.Path();
    fs::create_directory(game / "ISF");
    for (auto [name, source] : {std::pair{"START", kStart}, std::pair{"FIB", kFib}}) {
        const std::vector<uint8_t> bytes = tlasm::AssembleOrThrow(source);
        std::ofstream(game / "ISF" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    theApp.folder[0] = game.string() + "/";
    theApp.kindName[kKindIsf] = "ISF";
    {
        CNullScriptHost host(theApp, theSystemData);
        CScriptVM vm(host);
        ASSERT_FALSE(vm.IsStopped());
        for (int pass = 0; pass < 100000; ++pass) {
            if (vm.ContinueOp(0) && !vm.Step()) break;
        }
        ExpectComputed(vm);
    }
}

// The whole game run by the application's loop: the idle passes execute the
// scenarios one instruction at a time and ED ends the game. The script checks
// its own results and only a right answer reaches ED; a wrong one waits for a
// click until the player's close, which asks.
class EndToEndGame : public GameFolderTest {};

TEST_F(EndToEndGame, TheLoopRunsTheComputationToItsEnd) {
    plat::SetAudioBackend(plat::AudioBackend::kHeadless);
    std::string start = kStart;
    const std::string check = "IF v10 == 6765 && v1 == 285 set 20 = 1";
    start.replace(start.find(check), check.size(),
                  "IF v10 == 6765 && v1 == 285 && v0 == 10 && v2 == 81 goto right\n"
                  "wrong:  CLK 1, 0\n"
                  "        JP wrong\n"
                  "right:  HS 20, 1");
    WriteScenario("START", start.c_str());
    WriteScenario("FIB", kFib);
    const uint32_t begin = plat::NowMs();
    plat::headless::ScheduleClose(begin + 60000);
    plat::headless::QueueMessageBoxAnswer(plat::IDYES);
    theApp.Run();
    EXPECT_TRUE(plat::headless::MessageBoxes().empty()) << "the script found a wrong result and waited";
    EXPECT_LT(int32_t(plat::NowMs() - begin), 60000);
    EXPECT_FALSE(plat::headless::WindowOpen());
    EXPECT_EQ(g_pGameWnd, nullptr);
}

}  // namespace
