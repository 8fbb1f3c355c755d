// The picture slots share one budget of colour bytes: a slot that would take them
// past it is refused before anything is allocated, whether it comes from VSET or GL.
#include <gtest/gtest.h>

#include <memory>

#include "graphics/GfxPackFile.h"
#include "graphics/Surface.h"
#include "graphics/VramManager.h"
#include "platform/Backend.h"
#include "platform/headless/Headless.h"
#include "support/ScratchDir.h"
#include "tools/picenc/PicEnc.h"

namespace {

constexpr int64_t kScreenBytes = int64_t(640) * 480 * 4;
constexpr int64_t kBigBytes = int64_t(2048) * 2048 * 4;

class VramBudgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::UseHeadlessBackend();
        plat::headless::Reset();
        dir.MakeFolder("GGD");
        picenc::Image image(800, 600);
        dir.Write("GGD/P800.GG1", picenc::EncodeFull(image));
        pack = std::make_unique<CGfxPackFile>(dir.Path() + "/", "GGD");
        ASSERT_TRUE(vram.Init());
        vram.SetGfxPack(pack.get());
    }
    ScratchDir dir;
    std::unique_ptr<CGfxPackFile> pack;
    CVramManager vram;
};

TEST_F(VramBudgetTest, EveryFullScreenSlotFitsButNoSingleGiantOne) {
    EXPECT_EQ(vram.GetSlotBytes(), 2 * kScreenBytes);  // slots 0 and 1
    EXPECT_FALSE(vram.SetupSlot(2, 16384, 16384));
    EXPECT_FALSE(vram.SetupSlot(2, 16384, 8192));
    EXPECT_FALSE(vram.SetupSlot(2, 0x7FFFFFFF, 0x7FFFFFFF));
    EXPECT_EQ(vram.GetSlot(2), nullptr);
    for (int32_t slot = 0; slot < CVramManager::kSlotCount; ++slot)
        ASSERT_TRUE(vram.SetupSlot(slot, 640, 480)) << slot;
    EXPECT_EQ(vram.GetSlotBytes(), CVramManager::kSlotCount * kScreenBytes);
}

TEST_F(VramBudgetTest, SlotsStopAtTheTotalAndFreedSlotsMakeRoomAgain) {
    const int64_t fits = (CVramManager::kSlotBudgetBytes - 2 * kScreenBytes) / kBigBytes;
    int32_t slot = 2;
    while (slot < CVramManager::kSlotCount && vram.SetupSlot(slot, 2048, 2048)) ++slot;
    EXPECT_EQ(slot - 2, fits);
    EXPECT_EQ(vram.GetSlot(slot), nullptr);  // the refused slot is left empty
    EXPECT_LE(vram.GetSlotBytes(), CVramManager::kSlotBudgetBytes);

    // Replacing a slot counts its new size instead of its old one.
    EXPECT_TRUE(vram.SetupSlot(2, 2048, 2048));
    // The rest of the budget, to the byte; then nothing more fits, no picture either.
    const int64_t left = CVramManager::kSlotBudgetBytes - vram.GetSlotBytes();
    ASSERT_EQ(left % (2048 * 4), 0);
    ASSERT_TRUE(vram.SetupSlot(slot, 2048, int32_t(left / (2048 * 4))));
    EXPECT_EQ(vram.GetSlotBytes(), CVramManager::kSlotBudgetBytes);
    EXPECT_FALSE(vram.SetupSlot(slot + 1, 1, 1));
    EXPECT_FALSE(vram.LoadImageToSlot(slot + 1, "P800"));
    EXPECT_EQ(vram.GetSlot(slot + 1), nullptr);
    EXPECT_FALSE(vram.LoadImageToSlot(0, "P800"));  // 800x600 in place of 640x480
    EXPECT_EQ(vram.GetSlot(0)->GetSize().cx, 640);

    ASSERT_TRUE(vram.SetupSlot(3, 0, 0));  // emptied: its room is free again
    EXPECT_TRUE(vram.LoadImageToSlot(3, "P800"));
    EXPECT_TRUE(vram.SetupSlot(slot + 1, 2048, 1024));
}

}  // namespace
