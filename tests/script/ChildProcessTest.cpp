/*
 * Checks how a script starts another program: the search for its name in the game folder, the
 * command line and descriptors the child receives, and the CHILD instruction that ties them
 * together. A small shell program, written afresh for each fixture test, dumps what it was given
 * into text files beside itself, and the tests read those files back. The last test covers the
 * filter that decides which addresses may be opened.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "VmFixture.h"
#include "game/GameApp.h"
#include "platform/Backend.h"
#include "script/ChildProcess.h"
#include "script/ScriptHost.h"
#include "support/ScratchDir.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The temporary stream is destroyed at the end of its statement, so the file is flushed and closed
// before its mode changes and before anything runs it; Linux refuses to execute a file still open
// for writing.
void WriteProgram(const fs::path& path, const std::string& body, bool executable = true) {
    std::ofstream(path) << "#!/bin/sh\n" << body;
    fs::permissions(path, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
}

class ChildProcessTest : public testing::Test {
protected:
    void SetUp() override {
        // The child's wait dispatches events: keep it on the headless backend, which
        // every later test of this program expects.
        plat::UseHeadlessBackend();
        // Symlinks are resolved up front because the tests compare whole path strings.
        game = fs::canonical(scratch.Path());
        // Records its arguments and the descriptors it was given.
        WriteProgram(game / "Record",
                     "d=$(dirname \"$0\")\nprintf '%s\\n' \"$@\" > \"$d/args.txt\"\n"
                     "ls /proc/$$/fd > \"$d/fds.txt\"\nexit 3\n");
    }
    // ScriptRunsTheChildFromTheGameFolder writes to the global theApp, so its state must not reach
    // later tests.
    void TearDown() override { theApp.ResetToConstructed(); }

    ScratchDir scratch;
    fs::path game;
};

TEST_F(ChildProcessTest, FindsBareNamesInsideTheGameFolderOnly) {
    WriteProgram(game / "setup.exe", "exit 0\n");
    WriteProgram(game / "notes", "exit 0\n", false);
    fs::create_directory(game / "sub");
    WriteProgram(game / "sub" / "inner", "exit 0\n");
    fs::create_symlink("/bin/sh", game / "shell");

    // The match ignores case but returns the name as spelled on disk, and "Setup" also finds a
    // file with the .exe ending.
    EXPECT_EQ(FindChildProgram(game.string(), "RECORD"), (game / "Record").string());
    EXPECT_EQ(FindChildProgram(game.string(), "Setup"), (game / "setup.exe").string());
    // Among these, "shell" is a link to a program outside the folder, "notes" lacks the execute
    // bit, "sub" is a directory and "sh" exists only elsewhere on the system.
    for (const char* refused : {"../x", "/bin/sh", "sub/inner", "sub\\inner", "shell", "notes", "sh", "",
                                "longername", "a b", "sub"}) {
        EXPECT_EQ(FindChildProgram(game.string(), refused), "") << refused;
    }
}

TEST_F(ChildProcessTest, RunsTheProgramWithTheParameterArgumentsAndNoDescriptorsOfOurs) {
    // A descriptor deliberately without O_CLOEXEC, at a number the shell leaves alone.
    const int opened = open("/dev/null", O_RDONLY);
    ASSERT_GE(opened, 0);
    // dup2 leaves close-on-exec off on the copy, so a plain fork and exec would hand 57 to the
    // child.
    const int leaked = dup2(opened, 57);
    close(opened);
    ASSERT_EQ(leaked, 57);
    ChildParams params;
    params.gameFolder = game.string();
    params.x = 12;
    params.y = -4;
    params.fullScreen = 0;
    params.seOn = 1;
    params.seLevel = 200;
    params.bgmOn = 0;
    params.bgmLevel = 255;
    params.windowId = 0xAB;
    CNullScriptHost host;
    EXPECT_EQ(RunChildProcess((game / "Record").string(), nullptr, params, host), 3);
    close(leaked);
    EXPECT_FALSE(IsChildProgramRunning());
    // After /PARA come x, y, full screen, sound and music settings in decimal, then the window id
    // padded to eight hex digits: 0xAB becomes 0x000000AB.
    EXPECT_EQ(ReadAll(game / "args.txt"), "/PARA\n12\n-4\n0\n1\n200\n0\n255\n0x000000AB\n");
    std::istringstream fds(ReadAll(game / "fds.txt"));
    bool seen = false;
    for (std::string fd; fds >> fd;) seen = seen || fd == "57";
    EXPECT_FALSE(seen) << "our descriptor was inherited";
}

TEST_F(ChildProcessTest, ScriptRunsTheChildFromTheGameFolder) {
    theApp.exeDir.Assign((game.string() + "/").c_str());
    theApp.windowX = 30;
    VmFixture h;
    h.AddScenario("START", "CHILD \"record\"\nHINC 1\nCHILD \"../Record\"\nHINC 1\n");
    h.Run();
    EXPECT_FALSE(h.vm->IsStopped());
    // Both HINC lines run, the second after the refused "../Record", hence 2.
    EXPECT_EQ(h.vm->GetVariable(1), 2);  // a failed start is not fatal
    EXPECT_EQ(ReadAll(game / "args.txt").substr(0, 9), "/PARA\n30\n");
    EXPECT_NE(h.vm->GetLastMessage().find("../Record.EXE"), std::string::npos);
}

TEST(Url, OnlyPlainWebAddressesAreOpened) {
    struct Case {
        std::string text;
        bool openable;
    };
    const Case cases[] = {
        {"http://example.com/", true},
        {"https://example.com/a?b=c&d#e", true},
        {"HTTPS://EXAMPLE.COM", true},
        {"http://", false},
        {"ftp://example.com/", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"--help", false},
        {"/usr/bin/xterm", false},
        {"http://example.com/a b", false},
        {"http://example.com/\t", false},
        {"http://example.com/\x7f", false},
        {"http://example.com/\n--x", false},
        {"http://" + std::string(248, 'a'), true},   // 255 bytes
        {"http://" + std::string(249, 'a'), false},  // 256 bytes
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsOpenableUrl(c.text), c.openable) << c.text;
    EXPECT_FALSE(OpenUrl("file:///etc/passwd"));
}

}  // namespace
