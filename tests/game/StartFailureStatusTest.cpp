// Every failed start ends the program with a non-zero status: a game folder that
// cannot be entered (the current folder's game is not played instead), no usable
// "GGD" or "ISF", a START scenario that cannot run. A game played to its end, or
// a second copy that hands over to the running one, ends with 0.
#include <filesystem>
#include <fstream>

#include "platform/SingleInstance.h"
#include "platform/Sjis.h"
#include "res/AppText.h"
#include "support/GameWndFixture.h"

namespace {

class StartFailureStatusTest : public GameFolderTest {
protected:
    // Starts, plays until the window is gone (when it opened), and ends the run: the
    // program's exit status.
    int Play() {
        if (Start()) {
            for (uint32_t t = 1; t < 200 && g_pGameWnd && g_pGameWnd->HasWindow(); ++t) {
                clock->Set(700000 + 10 * t);
                theApp.OnIdle(0);
            }
            EXPECT_FALSE(g_pGameWnd && g_pGameWnd->HasWindow()) << "the game did not end";
        }
        started = false;
        return theApp.ExitInstance();
    }
    bool SaveFileIn(const std::string& folder) const {
        return std::filesystem::exists(folder + "/DOZIREDI.SAV");
    }
};

TEST_F(StartFailureStatusTest, AGamePlayedToItsEndExitsWithZero) {
    WriteScenario("START", " HS 1, 1\n ED\n");
    EXPECT_EQ(Play(), 0);
    EXPECT_TRUE(SaveFileIn(game));
}

TEST_F(StartFailureStatusTest, AGameFolderThatCannotBeEnteredEndsTheRun) {
    // The current folder holds a playable game; it must not be the one played.
    WriteScenario("START", " HS 1, 1\n ED\n");
    for (const std::string& folder : {root + "/no/such/folder", game + "/ISF/START"}) {
        theApp.ResetToConstructed();
        SetGameDirectory(folder);
        ASSERT_EQ(chdir(game.c_str()), 0);
        testing::internal::CaptureStderr();
        EXPECT_NE(Play(), 0) << folder;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("cannot enter the game folder"), std::string::npos) << said;
        EXPECT_FALSE(SaveFileIn(game)) << folder;
        EXPECT_EQ(g_pGameWnd, nullptr);
    }
}

TEST_F(StartFailureStatusTest, NoUsableDataKindEndsWithAFailure) {
    WriteScenario("START", " ED\n");
    std::filesystem::remove_all(game + "/GGD");
    EXPECT_NE(Play(), 0);

    theApp.ResetToConstructed();
    plat::headless::Reset();
    std::filesystem::create_directories(game + "/GGD");
    std::filesystem::remove_all(game + "/ISF");
    EXPECT_NE(Play(), 0);
}

TEST_F(StartFailureStatusTest, AStartScenarioThatCannotRunEndsWithAFailure) {
    const char* const broken[] = {nullptr, "not a scenario at all", "VSET 130, 1, 1\n ED\n"};
    for (const char* start : broken) {
        theApp.ResetToConstructed();
        plat::headless::Reset();
        std::filesystem::remove(game + "/ISF/START");
        if (start == broken[1]) {
            std::ofstream(game + "/ISF/START") << start;
        } else if (start) {
            WriteScenario("START", start);
        }
        EXPECT_NE(Play(), 0) << (start ? start : "no START");
    }
}

TEST_F(StartFailureStatusTest, ASecondCopyHandsOverAndExitsWithZero) {
    plat::SingleInstance first;
    ASSERT_EQ(first.Acquire(plat::Sjis(res::app::kTitle)), plat::SingleInstance::Result::kFirst);
    WriteScenario("START", kCountingScenario);
    EXPECT_EQ(Play(), 0);
}

}  // namespace
