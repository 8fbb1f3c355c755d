// OPSL: kinds 0 and 2 open the save screen, 1 and 3 the load screen, any other
// kind nothing; the script goes on once the screen has closed.
#include <gtest/gtest.h>

#include <string>

#include "VmFixture.h"
#include "screens/SlotScreenFixture.h"

namespace {

class OpslTest : public ::testing::Test, public screentest::SlotScreenFixture {
protected:
    void Passes(int n) {
        for (int i = 0; i < n; ++i) {
            vmf.Pass();
            Tick();
        }
    }
    VmFixture vmf;
};

TEST_F(OpslTest, TheKindChoosesTheScreenAndTheScriptWaitsUnderIt) {
    vmf.host.SetScreens(mgr.get());
    struct Case {
        int kind, screen;  // -1: none
    };
    constexpr int kSave = CSysScreenMgr::kSave, kLoad = CSysScreenMgr::kLoad;
    const Case cases[] = {{0, kSave}, {1, kLoad}, {2, kSave}, {3, kLoad}, {4, -1}, {255, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        vmf.AddScenario("START", "HS 1, 0\n OPSL " + std::to_string(c.kind) + "\n HS 1, 1\nstop: JP stop\n");
        vmf.vm->LoadScenario("START");
        vmf.vm->EndOp();
        Passes(6);
        for (int id : {kSave, kLoad}) EXPECT_EQ(mgr->IsScreenOpen(id), id == c.screen) << id;
        EXPECT_EQ(vmf.vm->GetVariable(1), c.screen < 0 ? 1 : 0);
        Key(plat::VK_ESCAPE);  // closes the list
        Passes(6);
        EXPECT_FALSE(mgr->IsAnyScreenOpen());
        EXPECT_EQ(vmf.vm->GetVariable(1), 1);
    }
}

}  // namespace
