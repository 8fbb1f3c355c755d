// The program itself, run from a folder holding a game: `taleloom /no/such/folder`
// ends with a failure and leaves that game alone; `taleloom GAME` plays GAME to its
// end and exits with 0.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/GameWndFixture.h"

namespace {

class AppExitStatusTest : public GameFolderTest {
protected:
    // Runs the built program with `argument` from the game folder; its exit status
    // (-1 when it did not exit by itself).
    int RunProgram(const std::string& argument) {
        const std::string program = std::string(TALELOOM_BINARY_DIR) + "/taleloom";
        const pid_t pid = fork();
        if (pid == 0) {
            if (chdir(game.c_str()) != 0) _exit(120);
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            execl(program.c_str(), "taleloom", argument.c_str(), static_cast<char*>(nullptr));
            _exit(121);
        }
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }
};

TEST_F(AppExitStatusTest, AMissingGameFolderFailsAndTheCurrentGameIsNotPlayed) {
    WriteScenario("START", " HS 1, 1\n ED\n");
    const int failed = RunProgram(root + "/no/such/folder");
    EXPECT_NE(failed, 0);
    EXPECT_NE(failed, 121) << "the program was not built";
    EXPECT_FALSE(std::filesystem::exists(game + "/DOZIREDI.SAV"));

    EXPECT_EQ(RunProgram(game), 0);
    EXPECT_TRUE(std::filesystem::exists(game + "/DOZIREDI.SAV"));
}

}  // namespace
