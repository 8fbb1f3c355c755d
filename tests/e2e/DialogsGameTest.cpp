// The classic dialogs played headless through the main loop: the save/load sheet
// opened by the save and load commands saves into a slot and loads it back through
// the LOAD scenario, and GRPOUT's screen-save dialog writes the numbered BMP file
// of the game's picture.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "dialogs/DataSheetView.h"
#include "game/GameApp.h"
#include "game/GameHosts.h"
#include "game/GameWnd.h"
#include "graphics/Surface.h"
#include "graphics/VramManager.h"
#include "io/SystemDataFile.h"
#include "platform/Sjis.h"
#include "platform/headless/Headless.h"
#include "platform/ui/ScriptedDriver.h"
#include "script/ScriptVM.h"
#include "support/GameWndFixture.h"
#include "textwnd/MsgWnd.h"
#include "textwnd/MsgWndSet.h"
#include "tools/picenc/PicEnc.h"

namespace {

using Target = plat::ui::ScriptedDriver::Target;

constexpr uint32_t kCmdLoad = 32773, kCmdSave = 32774;
constexpr size_t kDirectoryAt = 3344, kDirEntrySize = 64;

// v5 is saved as 11 and changed to 99 afterwards; LOAD reports what came back in
// v20 and its end in v21.
constexpr const char* kSheetStart =
    " HLN 29\n FLN 19\n SVF 1\n"
    " WP 0, 0, \"FRAME.GG1\"\n WO 0\n"
    " HS 5, 11\n"
    " PM 0, text \"セーブします。{wait}{page}\"\n"
    " HS 5, 99\n HS 6, 1\n"
    " PM 0, text \"ロードします。{wait}{page}\"\n"
    " HS 8, 77\n ED\n";
constexpr const char* kSheetLoad =
    " HS 20, v5\n HS 21, 1\n"
    "end:\n JP end\n";

// Two screenshots of slot 2, then v10 says the script went on.
constexpr const char* kShotStart =
    " GL 2, \"SHOT.GG1\"\n"
    " GRPOUT 2, \"SHOT\", 4, 0, \"\", \"\"\n"
    " GRPOUT 2, \"SHOT\", 4, 0, \"\", \"\"\n"
    " GRPOUT 2, \"../OUT\", 4, 0, \"\", \"\"\n"
    " HS 10, 1\n"
    "end:\n JP end\n";

uint32_t U32(const std::vector<uint8_t>& f, size_t at) {
    return uint32_t(f[at]) | uint32_t(f[at + 1]) << 8 | uint32_t(f[at + 2]) << 16 | uint32_t(f[at + 3]) << 24;
}

class DialogsGameTest : public GameFolderTest {
protected:
    void TearDown() override {
        harness.reset();
        GameFolderTest::TearDown();
    }
    void StartWith(const char* start, const char* load) {
        WriteScenario("START", start);
        if (load) WriteScenario("LOAD", load);
        harness = std::make_unique<e2e::GameFixture>(game);
        ASSERT_TRUE(harness->Start());
    }
    static bool WindowWaits() {
        CVramManager* vram = g_pGameWnd ? g_pGameWnd->GetVram() : nullptr;
        auto* set = vram ? dynamic_cast<CMsgWndSet*>(vram->GetMsgWnds()) : nullptr;
        CMsgWnd* w = set ? set->Window(0) : nullptr;
        return w != nullptr && w->GetState() == CMsgWnd::kWaitClick;
    }
    void Click() { harness->Click(harness->Elapsed() + 50, 320, 240); }

    std::unique_ptr<e2e::GameFixture> harness;
};

TEST_F(DialogsGameTest, SaveCommandSavesThroughTheSheetAndLoadCommandLoadsIt) {
    WriteFramePicture();
    StartWith(kSheetStart, kSheetLoad);
    ASSERT_TRUE(harness->RunUntil([] { return WindowWaits(); }, 5000));

    // The save sheet opens on the first free slot; the player picks slot 3 and OK.
    int openedOn = -1;
    {
        plat::ui::ScriptedDriver driver;
        driver
            .Do([&](plat::ui::Dialog& d) {
                auto* sheet = dynamic_cast<CDataSheetView*>(&d);
                if (sheet) openedOn = sheet->Model().ActivePage()->GetSelection();
            })
            .Click(Target::Id(CDataSheetPageView::kIdFirstRadio + 3))
            .Click(Target::Id(plat::IDOK));
        g_pGameWnd->PostMessage(plat::WM_COMMAND, kCmdSave, 0);
        harness->RunUntil(harness->Elapsed() + 500);
        EXPECT_TRUE(driver.Errors().empty()) << driver.Errors().front();
        EXPECT_EQ(driver.StepsLeft(), 0u);
    }
    EXPECT_EQ(openedOn, 0);
    std::vector<uint8_t> file = harness->SaveFile();
    ASSERT_GT(file.size(), kDirectoryAt + 4 * kDirEntrySize);
    EXPECT_EQ(U32(file, kDirectoryAt + 0 * kDirEntrySize), 0u);
    EXPECT_NE(U32(file, kDirectoryAt + 3 * kDirEntrySize), 0u);
    EXPECT_TRUE(harness->MessageBoxes().empty());

    Click();
    ASSERT_TRUE(harness->RunUntil([&] { return harness->Variable(6) == 1 && WindowWaits(); }, 5000));
    ASSERT_EQ(harness->Variable(5), 99);

    // The load sheet opens on the newest save, slot 3, with its preview; OK loads it.
    bool preview = false;
    int selected = -1, page = -1;
    {
        plat::ui::ScriptedDriver driver;
        driver
            .Do([&](plat::ui::Dialog& d) {
                auto* sheet = dynamic_cast<CDataSheetView*>(&d);
                if (!sheet) return;
                CPPSaveLoadImg* p = sheet->Model().ActivePage();
                page = p->GetMode() == CPPSaveLoadImg::kLoad ? p->GetPageIndex() : -1;
                selected = p->GetSelection();
                preview = p->PreviewPixels() != nullptr;
            })
            .Click(Target::Id(plat::IDOK));
        g_pGameWnd->PostMessage(plat::WM_COMMAND, kCmdLoad, 0);
        ASSERT_TRUE(harness->RunUntil([&] { return harness->Variable(21) == 1; }, 5000));
        EXPECT_TRUE(driver.Errors().empty()) << driver.Errors().front();
    }
    EXPECT_EQ(page, 0);
    EXPECT_EQ(selected, 3);
    EXPECT_TRUE(preview);
    EXPECT_EQ(harness->Variable(20), 11);  // the saved value came back
    EXPECT_EQ(harness->Variable(8), 0);    // START did not go on
    EXPECT_EQ(harness->Vm().GetScenarioName(), std::string("LOAD"));
    EXPECT_TRUE(harness->MessageBoxes().empty());
}

TEST_F(DialogsGameTest, GrpOutWritesTheNumberedBmpOfTheGamesPicture) {
    picenc::Image shot(64, 40);
    for (int32_t y = 0; y < shot.height; ++y)
        for (int32_t x = 0; x < shot.width; ++x)
            shot.Set(x, y, uint8_t(x * 4), uint8_t(y * 6), uint8_t(200 - x - y));
    const picenc::Bytes bytes = picenc::EncodeFull(shot);
    std::ofstream(game + "/GGD/SHOT.GG1", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    StartWith(kShotStart, nullptr);

    bool gameFolderChecked = false;
    plat::ui::ScriptedDriver driver;
    driver
        .Do([&](plat::ui::Dialog& d) {
            const plat::ui::Control* c = d.Find(1072);
            gameFolderChecked = c != nullptr && c->IsChecked();
        })
        .Click(Target::Id(plat::IDOK))
        .Click(Target::Id(plat::IDOK));
    ASSERT_TRUE(harness->RunUntil([&] { return harness->Variable(10) == 1; }, 10000));
    harness->RunUntil(harness->Elapsed() + 300);
    EXPECT_TRUE(driver.Errors().empty()) << driver.Errors().front();
    EXPECT_EQ(driver.StepsLeft(), 0u);
    EXPECT_TRUE(gameFolderChecked);

    const CSurface* picture = g_pGameWnd->GetVram()->GetSlot(2);
    ASSERT_NE(picture, nullptr);
    const CSurfaceSize size = picture->GetSize();
    for (const char* name : {"SHOT0000.bmp", "SHOT0001.bmp"}) {
        SCOPED_TRACE(name);
        std::ifstream in(game + "/BMP/" + name, std::ios::binary);
        const std::vector<uint8_t> bmp{std::istreambuf_iterator<char>(in), {}};
        ASSERT_GE(bmp.size(), 54u);
        ASSERT_EQ(int32_t(U32(bmp, 18)), size.cx);
        ASSERT_EQ(int32_t(U32(bmp, 22)), size.cy);
        const size_t row = (size_t(size.cx) * 3 + 3) / 4 * 4;
        ASSERT_EQ(bmp.size(), 54 + row * size_t(size.cy));
        for (int32_t y = 0; y < size.cy; ++y)
            for (int32_t x = 0; x < size.cx; ++x) {
                const uint8_t* g = picture->GetBits() + y * picture->GetStride() + x * 4;
                const uint8_t* f = bmp.data() + 54 + size_t(size.cy - 1 - y) * row + size_t(x) * 3;
                ASSERT_EQ(std::memcmp(f, g, 3), 0) << x << "," << y;
            }
    }
    // The last request named a path outside the folder: no dialog, no file.
    EXPECT_FALSE(std::ifstream(root + "/OUT0000.bmp").good());
    EXPECT_FALSE(std::ifstream(game + "/OUT0000.bmp").good());
}

}  // namespace

namespace {

constexpr const char* kSavedOnce =
    " HLN 29\n FLN 19\n SVF 1\n"
    " HS 5, 11\n EXT 1, 3, -1\n HS 5, 99\n HS 9, 1\n"
    "end:\n JP end\n";

TEST_F(DialogsGameTest, SheetFailuresLeaveTheGameAndTheOtherSlotsAlone) {
    StartWith(kSavedOnce, "end:\n JP end\n");
    ASSERT_TRUE(harness->RunUntil([&] { return harness->Variable(9) == 1; }, 5000));
    CGameDataSheetHost host(*g_pGameWnd);
    const std::vector<uint8_t> before = harness->SaveFile();
    const uint32_t good = U32(before, kDirectoryAt + 3 * kDirEntrySize);
    ASSERT_NE(good, 0u);

    {  // An append that the file system refuses: nothing of the file changes.
        struct rlimit old {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
        struct rlimit cap = old;
        cap.rlim_cur = rlim_t(before.size());
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &cap), 0);
        CNVEPSData sheet(host);
        sheet.RemoveLoadPages();
        sheet.OnInitDialog();
        ASSERT_EQ(sheet.ActivePage()->GetSelection(), 0);  // the first free slot
        const int code = sheet.OnApply();
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, oldHandler);
        EXPECT_EQ(code, -1);
        ASSERT_EQ(harness->MessageBoxes().size(), 1u);
        EXPECT_EQ(harness->MessageBoxes().back().textCp932, plat::Sjis("セーブに失敗しました。"));
        EXPECT_EQ(harness->SaveFile(), before);
        EXPECT_EQ(sheet.ActivePage()->InfoLine(), " --- No Data --- ");
    }
    {  // A record cut short behind its summary: the load changes nothing and the sheet stays.
        const uint32_t length = uint32_t(before.size());
        theSystemData.directory[4].offset = length - 21000;  // time, picture and title inside, the rest not
        CNVEPSData sheet(host);
        sheet.RemoveSavePages();
        sheet.OnInitDialog();
        CPPSaveLoadImg& page = *sheet.ActivePage();
        EXPECT_TRUE(page.IsSlotUsed(3));
        page.OnSlotClicked(4, true);
        EXPECT_EQ(sheet.OnApply(), -1);
        EXPECT_EQ(harness->Variable(5), 99);
        EXPECT_EQ(harness->MessageBoxes().back().textCp932,
                  plat::Sjis("セーブデータの読み込みに失敗しました。"));
        // A whole record loads and ends the sheet with 10.
        page.OnSlotClicked(3, true);
        EXPECT_EQ(sheet.OnApply(), CNVEPSData::kLoadedCode);
        EXPECT_EQ(harness->Variable(5), 11);
        theSystemData.directory[4].offset = 0;
    }
    {  // A directory entry past the end of the file blanks that slot only.
        theSystemData.directory[5].offset = uint32_t(before.size()) + 100000;
        CNVEPSData sheet(host);
        sheet.RemoveSavePages();
        sheet.OnInitDialog();
        EXPECT_TRUE(sheet.ActivePage()->IsSlotUsed(3));
        EXPECT_FALSE(sheet.ActivePage()->IsSlotUsed(5));
        theSystemData.directory[5].offset = 0;
    }
}

}  // namespace
