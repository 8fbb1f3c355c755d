// VSET beyond the picture slots' budget is the VRAM failure: its message, and the
// game stops.
#include <gtest/gtest.h>

#include "VmFixture.h"
#include "graphics/VramManager.h"
#include "platform/Backend.h"
#include "platform/Sjis.h"
#include "platform/headless/Headless.h"
#include "res/GraphicsText.h"

namespace {

class VsetBudgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::UseHeadlessBackend();
        plat::headless::Reset();
        ASSERT_TRUE(vram.Init());
    }
    CVramManager vram;
};

TEST_F(VsetBudgetTest, OneGiantSlotOrTooManyLargeOnesStopTheGame) {
    // Both scripts keep their progress in variable 1, and the failing VSET leaves it where it
    // stood. In the first, HS 1, 2 is not reached, so 1 remains. In the second a slot takes 2048 *
    // 2048 * 4 = 16777216 bytes; the budget less two 640 by 480 pictures (2457600 bytes), divided
    // by that, is how many fit, counted from slot 2.
    struct Case {
        const char* script;
        int32_t reached;  // variable 1 when the game stopped
    } cases[] = {
        {"HS 1, 1\n VSET 2, 16384, 16384\n HS 1, 2\n ED\n", 1},
        {"HS 1, 2\nloop:\n VSET v1, 2048, 2048\n HINC 1\n IF v1 < 128 goto loop\n ED\n",
         int32_t(2 + (CVramManager::kSlotBudgetBytes - 2 * 640 * 480 * 4) / (int64_t(2048) * 2048 * 4))},
    };
    for (const auto& c : cases) {
        // Both cases share one manager, so slots 2 and up go back to zero size; pictures left from
        // the first would move the second's stopping point.
        for (int32_t slot = 2; slot < CVramManager::kSlotCount; ++slot) vram.SetupSlot(slot, 0, 0);
        VmFixture h;
        h.host.SetVram(&vram);
        h.AddScenario("START", c.script);
        h.Run();
        EXPECT_TRUE(h.vm->IsStopped()) << c.script;
        EXPECT_EQ(h.vm->GetLastMessage(), plat::Sjis(res::kVramSetupFailed)) << c.script;
        EXPECT_EQ(h.vm->GetVariable(1), c.reached) << c.script;
        EXPECT_LE(vram.GetSlotBytes(), CVramManager::kSlotBudgetBytes);
    }
}

}  // namespace
