// The screen-save dialog played with scripted input: Japanese typed into the path
// through the input method, the wallpaper destination and its "could not", the
// overwrite question, and a folder picked in the chooser.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>

#include "dialogs/ScreenSaveView.h"
#include "graphics/Surface.h"
#include "platform/HeadlessFixture.h"
#include "platform/Sjis.h"
#include "platform/TextInput.h"
#include "platform/Window.h"
#include "platform/ui/ScriptedDriver.h"
#include "support/ScratchDir.h"

namespace {

namespace h = plat::headless;
using Target = plat::ui::ScriptedDriver::Target;

// Serves as the owner of the dialogs; it paints nothing, since the tests look at the dialogs and
// the files alone.
class BlankWindow : public plat::Window {
public:
    void OnPaint(const plat::RECT&) override {}
};

// A test queues its steps on a ScriptedDriver first, and they are carried out while
// RunScreenSaveDialog runs, so the variables the steps capture must live until it returns. What
// happened is then read from the outcome, the files in the scratch folder and the recorded message
// boxes.
class ScreenSaveViewTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        ASSERT_TRUE(w.Create("t", 0, 0, false));
        w.InvalidateAndUpdate(nullptr);
        ASSERT_TRUE(picture.Create32(32, 24, false));
        // Byte 1 of each four-byte pixel rises with x up to 31 * 8 = 248, which still fits in a
        // byte.
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x)
                picture.GetBits()[y * picture.GetStride() + x * 4 + 1] = uint8_t(x * 8);
        request.digits = 2;
        std::snprintf(request.prefix, sizeof request.prefix, "SHOT");
        folder = dir.Path() + "/game/";
        // The wallpaper file goes below this directory, so it is pointed into the scratch folder
        // to keep the user's own data out of the test.
        setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("XDG_DATA_HOME");
        w.DestroyWindow();
        HeadlessTest::TearDown();
    }
    // The request is handed over here, so a test that changes its digits must do so before this
    // call. The replaced setWallpaper keeps the path it was asked for and reports failure.
    std::unique_ptr<CScreenSaveDlg> Model() {
        auto m = std::make_unique<CScreenSaveDlg>(folder, &picture, request, nullptr);
        m->setWallpaper = [this](const std::string& path) {
            wallpaperAsked = path;
            return false;  // as without a desktop
        };
        return m;
    }
    // The size is checked as well: 54 bytes of headers and 24 rows of 32 * 3 = 96 bytes, as in a
    // 24-bit BMP. 96 is a multiple of 4, so the rows need no padding.
    bool IsFile(const std::string& path) {
        struct stat info;
        return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 54 + 24 * 96;
    }

    BlankWindow w;
    ScratchDir dir;
    CSurface picture;
    GrpOutRequest request;
    std::string folder;
    std::string wallpaperAsked;
};

TEST_F(ScreenSaveViewTest, JapaneseTypedIntoTheChosenPathNamesTheFile) {
    auto model = Model();
    std::string composing, typed;
    bool inputOn = false;
    plat::ui::ScriptedDriver driver;
    driver.Click(Target::Id(CScreenSaveDlg::kIdCustom)).Click(Target::Id(CScreenSaveDlg::kIdPath));
    driver.Do([&](plat::ui::Dialog&) { inputOn = h::TextInputOn(); }).Key(plat::VK_END);
    // Ten presses take away just the file name and leave the folder in the field, ready for the
    // typed name.
    for (int i = 0; i < 10; ++i) driver.Key(plat::VK_BACK);  // "SHOT00.bmp"
    // A look runs at once after the step before it; a key in between lets the
    // scheduled text arrive first.
    driver.Do([](plat::ui::Dialog&) { h::ScheduleComposition(plat::NowMs(), "がめん", 3); })
        .Key(plat::VK_SHIFT)
        .Do([&](plat::ui::Dialog&) { composing = plat::GetComposition().textCp932; })
        // CP932 has no emoji: it is dropped.
        .Do([](plat::ui::Dialog&) { h::ScheduleText(plat::NowMs(), "画面\U0001F600.bmp"); })
        .Key(plat::VK_SHIFT)
        .Do([&](plat::ui::Dialog&) { typed = model->EditText(); })
        .Click(Target::Id(plat::IDOK));
    const CScreenSaveDlg::Outcome outcome = RunScreenSaveDialog(*model, folder, &w);
    // The message after << is evaluated only on failure, so front is not called on an empty list.
    EXPECT_TRUE(driver.Errors().empty()) << driver.Errors().front();
    EXPECT_TRUE(inputOn);
    EXPECT_EQ(composing, plat::Sjis("がめん"));
    // The composition was shown but never committed, so its text is not part of the path.
    EXPECT_EQ(typed, folder + plat::Sjis("画面.bmp"));
    EXPECT_TRUE(outcome.written);
    EXPECT_TRUE(IsFile(folder + "画面.bmp"));  // the file system's name is UTF-8
    EXPECT_FALSE(h::TextInputOn());
}

TEST_F(ScreenSaveViewTest, WallpaperWithoutADesktopSaysItCouldNot) {
    auto model = Model();
    plat::ui::ScriptedDriver driver;
    driver.Click(Target::Id(CScreenSaveDlg::kIdWallpaper)).Click(Target::Id(plat::IDOK));
    const CScreenSaveDlg::Outcome outcome = RunScreenSaveDialog(*model, folder, &w);
    const std::string path = dir.File("data") + "/backgrounds/SHOT00.bmp";
    // Writing the file and setting the wallpaper are reported apart, so the picture counts as
    // written although setWallpaper answered false.
    EXPECT_TRUE(outcome.written);
    EXPECT_TRUE(IsFile(path));
    EXPECT_EQ(wallpaperAsked, path);
    EXPECT_FALSE(outcome.wallpaperSet);
    ASSERT_EQ(h::MessageBoxes().size(), 1u);
    EXPECT_EQ(h::MessageBoxes()[0].textCp932, plat::Sjis("壁紙を設定できませんでした。"));
}

TEST_F(ScreenSaveViewTest, EveryNumberTakenAsksBeforeOverwritingTheOldest) {
    // One digit allows the names SHOT0 to SHOT9, and the files made below take all ten.
    request.digits = 1;
    dir.MakeFolder("game");
    for (int i = 0; i < 10; ++i) dir.Write("game/SHOT" + std::to_string(i) + ".bmp", "old");
    auto model = Model();
    // Queued ahead because the question comes up inside RunScreenSaveDialog. Answering No has to
    // end the save and leave the file's old content.
    h::QueueMessageBoxAnswer(plat::IDNO);
    plat::ui::ScriptedDriver driver;
    driver.Click(Target::Id(plat::IDOK));
    const CScreenSaveDlg::Outcome outcome = RunScreenSaveDialog(*model, folder, &w);
    EXPECT_FALSE(outcome.written);
    ASSERT_EQ(h::MessageBoxes().size(), 1u);  // the question, and no failure after it
    EXPECT_EQ(h::MessageBoxes()[0].captionCp932, plat::Sjis("上書き確認"));
    EXPECT_NE(h::MessageBoxes()[0].textCp932.find("SHOT0.bmp"), std::string::npos);
    EXPECT_EQ(dir.Read("game/SHOT0.bmp"), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

TEST_F(ScreenSaveViewTest, TheFolderChosenInTheChooserGetsAFreshName) {
    dir.MakeFolder("game");
    dir.MakeFolder("game/pics");
    dir.Write("game/pics/SHOT00.bmp", "x");
    auto model = Model();
    std::vector<std::string> listed;
    plat::ui::ScriptedDriver driver;
    // The first OK closes the chooser and the second saves. If the chooser did not open, the cast
    // gives null, listed stays empty and the comparison below fails.
    driver.Click(Target::Id(CScreenSaveDlg::kIdCustom))
        .Click(Target::Id(CScreenSaveDlg::kIdBrowse))
        .Do([&](plat::ui::Dialog& d) {
            auto* chooser = dynamic_cast<CFolderDialog*>(&d);
            if (!chooser) return;
            listed = chooser->Model().Entries();
            chooser->Model().Open("pics");
        })
        .Click(Target::Id(plat::IDOK))
        .Click(Target::Id(plat::IDOK));
    const CScreenSaveDlg::Outcome outcome = RunScreenSaveDialog(*model, folder, &w);
    EXPECT_TRUE(driver.Errors().empty()) << driver.Errors().front();
    EXPECT_EQ(listed, (std::vector<std::string>{"..", "pics"}));
    EXPECT_TRUE(outcome.written);
    // SHOT00 is taken inside pics, so the number has to be looked for in the chosen folder, where
    // 01 is the first one free.
    EXPECT_TRUE(IsFile(folder + "pics/SHOT01.bmp"));
}

}  // namespace
