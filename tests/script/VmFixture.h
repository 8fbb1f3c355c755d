// Builds interpreters over scenarios assembled from text, held in memory, run by
// the null host over the application's settings and save file (no main window).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/GameApp.h"
#include "io/SystemDataFile.h"
#include "script/ScriptHost.h"
#include "script/ScriptVM.h"
#include "tools/asm/Assembler.h"

class VmFixture {
public:
    VmFixture() {
        auto source = std::make_unique<MemoryScenarioSource>();
        scenarios_ = source.get();
        vm = std::make_unique<CScriptVM>(host, std::move(source));
    }

    void AddScenario(const std::string& name, std::string_view text) {
        scenarios_->Add(name, tlasm::AssembleOrThrow(text));
    }
    void AddBytes(const std::string& name, std::vector<uint8_t> bytes) {
        scenarios_->Add(name, std::move(bytes));
    }

    // Runs passes as the game loop does until Step ends the game or `maxPasses` ran;
    // the number of passes.
    int Run(int maxPasses = 100000) {
        for (int pass = 0; pass < maxPasses; ++pass) {
            if (vm->ContinueOp(now_) && !vm->Step()) return pass + 1;
        }
        return maxPasses;
    }
    // One pass.
    int Pass() { return vm->ContinueOp(now_) ? vm->Step() : 1; }
    // The game time the next passes run at.
    void SetNow(uint32_t now) { now_ = now; }

    CNullScriptHost host{theApp, theSystemData};
    std::unique_ptr<CScriptVM> vm;

private:
    MemoryScenarioSource* scenarios_ = nullptr;
    uint32_t now_ = 0;
};
