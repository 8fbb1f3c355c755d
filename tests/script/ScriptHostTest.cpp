// The interpreter reads its settings and save file from the host it is given, not
// from the application's: an interpreter with a host of its own saves into that
// host's file and captions its messages with that host's title.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/GameApp.h"
#include "io/SystemDataFile.h"
#include "platform/Backend.h"
#include "platform/Sjis.h"
#include "platform/headless/Headless.h"
#include "res/ScriptStrings.h"
#include "script/SaveSlots.h"
#include "script/ScriptHost.h"
#include "script/ScriptVM.h"
#include "support/ScratchDir.h"
#include "tools/asm/Assembler.h"

namespace {

class ScriptHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::UseHeadlessBackend();
        plat::headless::Reset();
        ASSERT_FALSE(theSystemData.IsOpen());
    }

    // An interpreter over this test's host, START loaded.
    std::unique_ptr<CScriptVM> Start(const std::string& source) {
        auto scenarios = std::make_unique<MemoryScenarioSource>();
        scenarios->Add("START", tlasm::AssembleOrThrow(source));
        scenarios->Add("LOAD", tlasm::AssembleOrThrow("HS 30, 1\nED\n"));
        auto vm = std::make_unique<CScriptVM>(host, std::move(scenarios));
        for (int pass = 0; pass < 1000; ++pass) {
            if (vm->ContinueOp(0) && !vm->Step()) break;
        }
        return vm;
    }

    ScratchDir dir;
    CNullScriptHost host;  // settings and save file of its own
};

TEST_F(ScriptHostTest, SlotsAreSavedAndLoadedThroughTheHostsSaveFile) {
    ASSERT_TRUE(host.SaveFile().Open(dir.File("OWN.SAV").c_str()));
    std::unique_ptr<CScriptVM> vm = Start("HS 7, 42\nED\n");
    ASSERT_TRUE(vm->SaveToSlot(3));
    EXPECT_TRUE(IsSaveSlotUsed(host.SaveFile(), 3));
    EXPECT_FALSE(IsSaveSlotUsed(theSystemData, 3));

    std::unique_ptr<CScriptVM> other = Start("ED\n");
    ASSERT_TRUE(other->LoadFromSlot(3));
    EXPECT_EQ(other->GetVariable(7), 42);
    EXPECT_EQ(other->GetScenarioName(), "LOAD");
    host.SaveFile().Close();
}

TEST_F(ScriptHostTest, MessagesWithoutAWindowAreCaptionedWithTheHostsTitle) {
    host.Settings().title = "OWN TITLE";
    theApp.title = "APPLICATION";
    auto vm = std::make_unique<CScriptVM>(host, std::make_unique<MemoryScenarioSource>());
    EXPECT_EQ(vm->LoadScenarioBytes("START", {1, 2, 3}), 0);
    EXPECT_TRUE(vm->IsStopped());
    ASSERT_EQ(plat::headless::MessageBoxes().size(), 1u);
    EXPECT_EQ(plat::headless::MessageBoxes()[0].textCp932, plat::Sjis(res::kScenarioCannotRun));
    EXPECT_EQ(plat::headless::MessageBoxes()[0].captionCp932, "OWN TITLE");
    theApp.ResetToConstructed();
}

}  // namespace
