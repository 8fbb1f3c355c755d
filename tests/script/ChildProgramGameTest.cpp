// CHILD in a running game: a program that is there but cannot start says so as a
// missing one does, and the game window is given back without a mouse capture.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game/GameApp.h"
#include "game/GameWnd.h"
#include "platform/Sjis.h"
#include "platform/headless/Headless.h"
#include "res/ScriptStrings.h"
#include "script/ChildProcess.h"
#include "script/ScriptVM.h"
#include "support/GameWndFixture.h"

namespace {

namespace fs = std::filesystem;

class ChildProgramGameTest : public GameFolderTest {
protected:
    void WriteProgram(const std::string& name, const std::string& text) {
        const std::string path = game + "/" + name;
        std::ofstream(path) << text;
        fs::permissions(path, fs::perms::owner_all);
    }
    // Passes until the script has counted to `count` in variable 0.
    void PassUntilCounted(int count) {
        for (int i = 0; i < 200 && g_pGameWnd->GetVm()->GetVariable(0) < count; ++i) {
            now += 20;
            clock->Set(now);
            ASSERT_TRUE(theApp.OnIdle(0));
        }
        ASSERT_EQ(g_pGameWnd->GetVm()->GetVariable(0), count);
    }
    std::vector<std::string> ShownTexts() const {
        std::vector<std::string> texts;
        for (const auto& r : plat::headless::MessageBoxes()) texts.push_back(r.textCp932);
        return texts;
    }
    uint32_t now = 100000;
};

TEST_F(ChildProgramGameTest, AFoundProgramThatCannotStartSaysSo) {
    // Executable, found, but its interpreter does not exist: the start fails.
    WriteProgram("Broken", "#!/nonexistent/interpreter\n");
    WriteScenario("START", "CHILD \"broken\"\nHINC 0\nCHILD \"absent\"\nHINC 0\nloop: JP loop\n");
    ASSERT_TRUE(Start());
    PassUntilCounted(2);
    const std::vector<std::string> shown = ShownTexts();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], ChildCannotRunText(fs::canonical(game + "/Broken").string()));
    EXPECT_EQ(shown[0],
              fs::canonical(game + "/Broken").string() + plat::Sjis(" を実行することができませんでした。"));
    EXPECT_NE(shown[1].find("absent.EXE"), std::string::npos) << "as a missing program does";
    EXPECT_FALSE(g_pGameWnd->GetVm()->IsStopped()) << "a failed start is not fatal";
}

TEST_F(ChildProgramGameTest, AfterTheChildNoCaptureIsLeft) {
    WriteProgram("Quick", "#!/bin/sh\nexit 0\n");
    WriteScenario("START", "CHILD \"quick\"\nHINC 0\nloop: JP loop\n");
    ASSERT_TRUE(Start());
    PassUntilCounted(1);
    EXPECT_TRUE(ShownTexts().empty());
    EXPECT_TRUE(g_pGameWnd->IsWindowVisible());
    EXPECT_FALSE(g_pGameWnd->HasCapture()) << "no button is held after the child";
}

}  // namespace
