// The scenario loader, then the first few thousand passes of the loaded scenario,
// headless, with no main window. The whole input is the scenario file "START"; it is
// also reachable as "SUB" for the sub-scenario and restart instructions. Time moves
// 50 ms a pass so timed waits end; a click wait simply stays until the pass budget.
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "io/GameAppSettings.h"
#include "io/SystemDataFile.h"
#include "platform/Backend.h"
#include "platform/audio/AudioDevice.h"
#include "script/ScriptHost.h"
#include "script/ScriptVM.h"

namespace {

constexpr int kPasses = 4000;

// The settings and the (never opened) save file every run's host answers with.
GameAppSettings& Settings() {
    static GameAppSettings settings = [] {
        GameAppSettings fresh;
        fresh.InitFonts();
        return fresh;
    }();
    return settings;
}
CSystemDataFile& SaveFile() {
    static CSystemDataFile saveFile;
    return saveFile;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::UseHeadlessBackend();
    plat::SetAudioBackend(plat::AudioBackend::kHeadless);
    // Whatever the scenario opens, saves or starts stays inside the scratch folder,
    // and no web address reaches a browser: there is no xdg-open to find.
    const std::string folder = fuzzsupport::ScratchFolder() + "/";
    for (std::string& f : Settings().folder) f = folder;
    if (chdir(folder.c_str()) != 0) std::abort();
    setenv("PATH", "/nonexistent-taleloom-fuzz", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    auto source = std::make_unique<MemoryScenarioSource>();
    source->Add("START", bytes);
    source->Add("SUB", bytes);
    CNullScriptHost host(Settings(), SaveFile());
    CScriptVM vm(host, std::move(source));
    if (!vm.LoadScenarioBytes("START", bytes)) return 0;
    uint32_t now = 1000;
    for (int pass = 0; pass < kPasses; ++pass, now += 50) {
        if (vm.ContinueOp(now) && !vm.Step()) break;
    }
    return 0;
}
