// A game saved and loaded through EXT, played headless through the main loop: the
// scenario types, waits for the player's clicks, saves into slot 3, changes its
// variables and loads the slot, and the LOAD scenario reports what came back. The
// save file is then read here on its own, from the layout of the file.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "graphics/VramManager.h"
#include "platform/Sjis.h"
#include "script/ScriptVM.h"
#include "support/GameWndFixture.h"
#include "textwnd/MsgWnd.h"
#include "textwnd/MsgWndSet.h"
#include "tools/picenc/PicEnc.h"

namespace {

constexpr int kOpPM = 0x2B;

// Variables: 5 and 6 saved, 7 changed after the save, 8 reached only when the load
// failed; 20 the LOAD scenario's verdict, 21 its end. Flag 3 set before the save,
// flag 4 after it. 30 variables and 20 flags.
constexpr const char* kStart =
    " HLN 29\n FLN 19\n"
    " WP 0, 0, \"FRAME.GG1\"\n WO 0\n"
    " HS 5, 11\n HS 6, -7\n SK 3, 1\n"
    " PM 0, text \"セーブします。{wait}{page}\"\n"
    " EXT 1, 3, -1\n"
    " HS 5, 99\n HS 6, 0\n HS 7, 1\n SK 3, 0\n SK 4, 1\n"
    " PM 0, text \"ロードします。{wait}{page}\"\n"
    " EXT 2, 3\n"
    " HS 8, 77\n ED\n";
constexpr const char* kLoad =
    " HS 20, 0\n"
    " IF v5 != 11 goto done\n"
    " IF v6 != -7 goto done\n"
    " IF v7 != 0 goto done\n"
    " HS 20, 1\n"
    "done:\n"
    " PM 0, text \"読み込みました。{wait}{page}\"\n"
    " HS 21, 1\n"
    "end:\n JP end\n";

// The save file's layout, written out here as a reader of the file would.
constexpr size_t kHeaderSize = 7376;
constexpr size_t kDirectoryAt = 3344, kDirEntrySize = 64;
constexpr size_t kTimeAt = 0, kThumbAt = 16, kGameInfoAt = 20792, kFlagsAt = 20952;
constexpr size_t kTrailingZeros = 48;

uint32_t U32(const std::vector<uint8_t>& f, size_t at) {
    return uint32_t(f[at]) | uint32_t(f[at + 1]) << 8 | uint32_t(f[at + 2]) << 16 | uint32_t(f[at + 3]) << 24;
}
uint16_t U16(const std::vector<uint8_t>& f, size_t at) { return uint16_t(f[at] | f[at + 1] << 8); }

class SaveLoadGameTest : public GameFolderTest {
protected:
    void SetUp() override {
        GameFolderTest::SetUp();
        WriteFramePicture();
        WriteScenario("START", kStart);
        WriteScenario("LOAD", kLoad);
        harness = std::make_unique<e2e::GameFixture>(game);
        ASSERT_TRUE(harness->Start());
    }
    void TearDown() override {
        harness.reset();
        GameFolderTest::TearDown();
    }
    static bool WindowWaits() {
        CVramManager* vram = g_pGameWnd ? g_pGameWnd->GetVram() : nullptr;
        auto* set = vram ? dynamic_cast<CMsgWndSet*>(vram->GetMsgWnds()) : nullptr;
        CMsgWnd* w = set ? set->Window(0) : nullptr;
        return w != nullptr && w->GetState() == CMsgWnd::kWaitClick;
    }
    // Plays until `done`, clicking the story on whenever the window waits.
    bool PlayUntil(const std::function<bool()>& done) {
        return harness->RunUntil(
            [&] {
                if (done()) return true;
                if (WindowWaits() && plat::headless::PendingEvents() == 0) {
                    harness->Click(harness->Elapsed() + 50, 320, 240);
                    ++clicks;
                }
                return false;
            },
            20000);
    }

    std::unique_ptr<e2e::GameFixture> harness;
    int clicks = 0;
};

TEST_F(SaveLoadGameTest, SlotThreeSavedChangedAndLoadedBackThroughTheLoadScenario) {
    // Without clicks the first message holds the game before the save.
    harness->RunUntil(3000);
    EXPECT_EQ(harness->CurrentOp(), kOpPM);
    EXPECT_TRUE(WindowWaits());
    EXPECT_EQ(harness->SaveFile().size() <= kHeaderSize, true);

    ASSERT_TRUE(PlayUntil([&] { return harness->Variable(21) == 1; }));
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(harness->Variable(20), 1);  // LOAD saw 11, -7 and 0
    EXPECT_EQ(harness->Variable(5), 11);
    EXPECT_EQ(harness->Variable(8), 0);  // the load left START for LOAD
    EXPECT_TRUE(harness->Flag(3));
    EXPECT_FALSE(harness->Flag(4));
    EXPECT_EQ(harness->Vm().GetScenarioName(), std::string("LOAD"));
    EXPECT_TRUE(harness->MessageBoxes().empty());

    const std::vector<uint8_t> file = harness->SaveFile();
    ASSERT_GE(file.size(), kHeaderSize);
    EXPECT_EQ(U32(file, 0), kHeaderSize);
    EXPECT_EQ(U32(file, 4), 63u);
    for (size_t slot : {0u, 2u, 4u}) EXPECT_EQ(U32(file, kDirectoryAt + slot * kDirEntrySize), 0u) << slot;
    const size_t at = U32(file, kDirectoryAt + 3 * kDirEntrySize);
    ASSERT_GE(at, kHeaderSize);
    const size_t flagBytes = (20 + 7) / 8, vars = 30;
    const size_t recordSize = kFlagsAt + flagBytes + 4 * vars + kTrailingZeros;
    ASSERT_LE(at + recordSize, file.size());

    // Save time: a plausible local date.
    EXPECT_GE(U16(file, at + kTimeAt), 2024);
    EXPECT_GE(U16(file, at + kTimeAt + 2), 1);
    EXPECT_LE(U16(file, at + kTimeAt + 2), 12);
    EXPECT_LE(U16(file, at + kTimeAt + 4), 6);
    EXPECT_LE(U16(file, at + kTimeAt + 14), 999);
    // Thumbnail header: 96 x -72 (top-down), one plane, 24 bits, uncompressed.
    EXPECT_EQ(U32(file, at + kThumbAt), 40u);
    EXPECT_EQ(int32_t(U32(file, at + kThumbAt + 4)), 96);
    EXPECT_EQ(int32_t(U32(file, at + kThumbAt + 8)), -72);
    EXPECT_EQ(U16(file, at + kThumbAt + 12), 1);
    EXPECT_EQ(U16(file, at + kThumbAt + 14), 24);
    for (size_t i = 16; i < 40; i += 4) EXPECT_EQ(U32(file, at + kThumbAt + i), 0u) << i;
    // The excerpt of the message shown when the game was saved.
    const std::string excerpt = plat::Sjis("セーブします。");
    EXPECT_EQ(std::memcmp(&file[at + kGameInfoAt + 80], excerpt.data(), excerpt.size()), 0);
    EXPECT_EQ(file[at + kGameInfoAt + 80 + excerpt.size()], 0);
    // Flags least significant bit first: only flag 3.
    EXPECT_EQ(file[at + kFlagsAt], 1 << 3);
    for (size_t i = 1; i < flagBytes; ++i) EXPECT_EQ(file[at + kFlagsAt + i], 0) << i;
    const size_t varsAt = at + kFlagsAt + flagBytes;
    EXPECT_EQ(int32_t(U32(file, varsAt + 4 * 5)), 11);
    EXPECT_EQ(int32_t(U32(file, varsAt + 4 * 6)), -7);
    EXPECT_EQ(int32_t(U32(file, varsAt + 4 * 7)), 0);
    for (size_t i = 0; i < kTrailingZeros; ++i) EXPECT_EQ(file[varsAt + 4 * vars + i], 0) << i;
}

}  // namespace
