// The cursor set: numbers to slots, the default, override and shown rules, and
// cursor files loaded from the "DATA" pack into a slot.
#include <gtest/gtest.h>

#include "game/CursorSet.h"
#include "io/PackFile.h"
#include "platform/Backend.h"
#include "platform/headless/Headless.h"
#include "support/ScratchDir.h"
#include "tools/picenc/PicEnc.h"

namespace {

picenc::Bytes CursorFile(uint8_t red, uint16_t hotX, uint16_t hotY) {
    picenc::Image image(16, 16);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) image.Set(x, y, 0, 0, red);
    return picenc::EncodeCur(image, hotX, hotY);
}

}  // namespace

class CursorSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::UseHeadlessBackend();
        plat::headless::Reset();
        dir.MakeFolder("DATA");
        dir.Write("DATA/HAND.CUR", CursorFile(200, 3, 4));
        dir.Write("DATA/PEN.CUR", CursorFile(100, 0, 15));
        dir.Write("DATA/BROKEN.CUR", std::vector<uint8_t>{0, 0, 2, 0, 1, 0, 9});
        pack = std::make_unique<CPackFile>(dir.Path() + "/", "DATA");
        set = std::make_unique<CCursorSet>(pack.get());
    }
    void TearDown() override {
        set.reset();
        plat::headless::Reset();
    }
    const plat::Cursor* OnScreen() const { return plat::headless::ShownCursorOnScreen(); }

    ScratchDir dir;
    std::unique_ptr<CPackFile> pack;
    std::unique_ptr<CCursorSet> set;
};

TEST_F(CursorSetTest, NumbersMapToSlotsModulo46) {
    const struct {
        int number, slot;
    } cases[] = {{-14, 0}, {-1, 13}, {0, 14}, {31, 45}, {-15, -1}, {32, 0}, {45, 13}, {255, 39}};
    for (const auto& c : cases) EXPECT_EQ(CCursorSet::SlotOf(c.number), c.slot) << c.number;
    // The system shapes sit in their slots from the start; script slots are empty.
    EXPECT_EQ(set->SlotCursor(0), plat::Cursor::System(plat::SystemCursor::kWait));
    EXPECT_EQ(set->SlotCursor(1), plat::Cursor::System(plat::SystemCursor::kUpArrow));
    EXPECT_EQ(set->SlotCursor(12), plat::Cursor::System(plat::SystemCursor::kArrow));
    EXPECT_EQ(set->SlotCursor(13), plat::Cursor::System(plat::SystemCursor::kAppStarting));
    EXPECT_EQ(set->SlotCursor(14), nullptr);
    EXPECT_EQ(set->GetShownSlot(), -1);
    EXPECT_EQ(set->GetDefaultSlot(), 1);
}

TEST_F(CursorSetTest, SelectOverrideShowAndRestore) {
    set->Select(-2);
    EXPECT_EQ(set->GetShownSlot(), 12);
    EXPECT_EQ(OnScreen(), set->SlotCursor(12).get());
    // An empty script slot changes nothing.
    set->Select(5);
    EXPECT_EQ(set->GetDefaultSlot(), 12);
    EXPECT_EQ(set->GetShownSlot(), 12);

    set->SetOverride(-14);
    EXPECT_EQ(set->GetOverrideSlot(), 0);
    EXPECT_EQ(OnScreen(), set->SlotCursor(0).get());
    set->Restore();
    EXPECT_EQ(set->GetOverrideSlot(), -1);
    EXPECT_EQ(set->GetShownSlot(), 12);
    EXPECT_EQ(OnScreen(), set->SlotCursor(12).get());

    // An override that is not the cursor on show: Restore leaves the screen alone.
    set->SetOverride(-14);
    set->Show(-4);
    const uint64_t shows = plat::headless::CursorShows();
    set->Restore();
    EXPECT_EQ(plat::headless::CursorShows(), shows);
    EXPECT_EQ(set->GetShownSlot(), 10);
    EXPECT_EQ(OnScreen(), set->SlotCursor(10).get());

    // ShowDefault and Show set the cursor even when it is already shown.
    set->ShowDefault();
    set->ShowDefault();
    EXPECT_EQ(plat::headless::CursorShows(), shows + 2);
    EXPECT_EQ(set->GetShownSlot(), 12);
    set->Select(-2);  // already shown: not set again
    EXPECT_EQ(plat::headless::CursorShows(), shows + 2);
}

TEST_F(CursorSetTest, LoadingIntoTheDefaultMakesTheUpArrowTheDefault) {
    ASSERT_TRUE(set->LoadCursorFile(3, "HAND.CUR"));
    const plat::CursorHandle hand = set->SlotCursor(17);
    ASSERT_NE(hand, nullptr);
    ASSERT_EQ(hand->Frames().size(), 1u);
    EXPECT_EQ(hand->Frames()[0].hotX, 3);
    EXPECT_EQ(hand->Frames()[0].hotY, 4);
    set->Select(3);
    EXPECT_EQ(OnScreen(), hand.get());

    // The replaced cursor stays on screen until another is shown.
    const plat::Cursor* oldOnScreen = hand.get();
    ASSERT_TRUE(set->LoadCursorFile(3, "PEN.CUR"));
    EXPECT_EQ(set->GetDefaultSlot(), 1);
    EXPECT_EQ(set->GetShownSlot(), -1);
    EXPECT_EQ(OnScreen(), oldOnScreen);
    set->ShowDefault();
    EXPECT_EQ(OnScreen(), set->SlotCursor(1).get());
    EXPECT_EQ(set->SlotCursor(17)->Frames()[0].hotY, 15);

    // Missing and broken files leave the slot as it was.
    const plat::CursorHandle pen = set->SlotCursor(17);
    EXPECT_FALSE(set->LoadCursorFile(3, "NONE.CUR"));
    EXPECT_FALSE(set->LoadCursorFile(3, "BROKEN.CUR"));
    EXPECT_FALSE(set->LoadCursorFile(-20, "HAND.CUR"));
    EXPECT_EQ(set->SlotCursor(17), pen);
    // Numbers from 32 on reach the system slots.
    ASSERT_TRUE(set->LoadCursorFile(32, "HAND.CUR"));
    EXPECT_NE(set->SlotCursor(0), plat::Cursor::System(plat::SystemCursor::kWait));
}

TEST_F(CursorSetTest, AReplacedCursorIsFreedOnceNoLongerShown) {
    ASSERT_TRUE(set->LoadCursorFile(0, "HAND.CUR"));
    std::weak_ptr<const plat::Cursor> first = set->SlotCursor(14);
    set->Select(0);
    ASSERT_TRUE(set->LoadCursorFile(0, "PEN.CUR"));
    EXPECT_FALSE(first.expired());  // still on screen
    set->Select(0);
    EXPECT_TRUE(first.expired());
}
