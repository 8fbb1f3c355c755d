/*
 * Exercises two features that depend on events arriving while the program runs: the
 * single-instance guard and the message boxes. For the guard, a second copy finds the lock taken
 * and sends a request over a Unix socket, which the first copy's message loop turns into
 * OnRaiseRequest on the main window. For the boxes, answers come from a queue or from scheduled
 * keys and clicks. Titles go in as CP932, while lock names come out as UTF-8.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "HeadlessFixture.h"
#include "platform/Input.h"
#include "platform/MessageBox.h"
#include "platform/SingleInstance.h"
#include "platform/Sjis.h"
#include "platform/Window.h"
#include "platform/WindowSystem.h"
#include "support/EnvFixture.h"
#include "support/SolidWindow.h"

namespace {

namespace fs = std::filesystem;
namespace h = plat::headless;

// Counts the requests and still runs the base handler, so a test can check the number of calls as
// well as the window's restored state.
class MainWindow : public plat::Window {
public:
    int raises = 0;
    void OnRaiseRequest() override {
        ++raises;
        plat::Window::OnRaiseRequest();
    }
};

class WindowApp : public plat::App {};

void DispatchUntil(const std::function<bool()>& done) {
    // Bounded: a request that never comes fails the test instead of hanging it.
    for (int i = 0; i < 2000 && !done(); ++i) {
        // The end condition is an empty queue, so each round handles what is waiting and returns.
        plat::RunModalLoop(nullptr, {}, [] { return plat::WindowSystem::Get().QueueEmpty(); });
        // A real sleep: the fixture's manual clock would only move its own time forward and give
        // the socket side no chance to run.
        usleep(1000);
    }
}

// True means only that the connection was made and all bytes were handed over, not that the
// receiver acted on them. A text that is going to be ignored therefore still returns true.
bool SendRaw(const std::string& path, std::string_view text) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The structure starts zeroed and the last byte is never copied to, so the path stays
    // terminated; one too long for sun_path is cut and names a different file.
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
              write(fd, text.data(), text.size()) == ssize_t(text.size());
    close(fd);
    return ok;
}

using SingleInstanceTest = HeadlessTest;

TEST_F(SingleInstanceTest, SecondCopyAsksTheFirstToRaiseAndRestore) {
    // Declared first and so destroyed last: the lock and socket files of both copies live in this
    // directory.
    ScratchRuntimeDir run;
    WindowApp app;
    MainWindow w;
    ASSERT_TRUE(w.Create(plat::Sjis("カヴェル体験版"), 0, 0, false));
    app.SetMainWindow(&w);
    w.ShowWindow(plat::SW_MINIMIZE);
    ASSERT_TRUE(w.IsIconic());

    plat::SingleInstance first;
    ASSERT_EQ(first.Acquire(plat::Sjis("カヴェル体験版")), plat::SingleInstance::Result::kFirst);
    EXPECT_EQ(first.LockPath(), run.Path() + "/taleloom-カヴェル体験版.lock");

    // Anything but the one request is ignored.
    EXPECT_TRUE(SendRaw(first.SocketPath(), "quit"));
    EXPECT_TRUE(SendRaw(first.SocketPath(), "raise please"));
    usleep(50000);
    // The condition never holds, so all 2000 rounds run and an unwanted raise gets at least two
    // seconds to appear.
    DispatchUntil([] { return false; });
    EXPECT_EQ(w.raises, 0);

    plat::SingleInstance second;
    EXPECT_EQ(second.Acquire(plat::Sjis("カヴェル体験版")), plat::SingleInstance::Result::kAlreadyRunning);
    EXPECT_FALSE(second.IsHeld());
    DispatchUntil([&] { return w.raises > 0; });
    EXPECT_EQ(w.raises, 1);
    EXPECT_FALSE(w.IsIconic());
    EXPECT_TRUE(h::WindowRaised());
    // The window is destroyed before app, which would otherwise be left with a pointer to a dead
    // window.
    app.SetMainWindow(nullptr);
}

TEST_F(SingleInstanceTest, LeftoversOfADeadCopyDoNotBlockStartUp) {
    ScratchRuntimeDir run;
    const std::string base = run.Path() + "/taleloom-" + plat::SingleInstance::FileNameOf("Game");
    // A lock file nobody holds and a socket nobody listens on.
    std::ofstream(base + ".lock").put('x');
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, (base + ".sock").c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Closing the descriptor leaves the socket's file on disk, and another bind to that path fails
    // until the file is removed. Acquire has to get past this.
    close(fd);

    plat::SingleInstance again;
    EXPECT_EQ(again.Acquire("Game"), plat::SingleInstance::Result::kFirst);
    EXPECT_TRUE(SendRaw(again.SocketPath(), "raise"));  // listening anew
    again.Release();
    EXPECT_FALSE(fs::exists(base + ".sock"));
}

TEST(SingleInstanceName, TitlesBecomeSafeFileNames) {
    EXPECT_EQ(plat::SingleInstance::FileNameOf("a/b\\c d"), "a_b_c_d");
    // Only the leading dot is replaced, which is enough to keep the name from meaning the parent
    // directory.
    EXPECT_EQ(plat::SingleInstance::FileNameOf(".."), "_.");
    EXPECT_EQ(plat::SingleInstance::FileNameOf(""), "_");
    // Long titles are cut at a character boundary.
    std::string longTitle;
    for (int i = 0; i < 40; ++i) longTitle += plat::Sjis("体");
    const std::string name = plat::SingleInstance::FileNameOf(longTitle);
    // 40 characters of 3 bytes each make 120 bytes in UTF-8; the 48 kept are 16 whole characters.
    EXPECT_EQ(name.size(), 48u);
    EXPECT_EQ(name.substr(0, 3), "体");
}

using MessageBoxTest = HeadlessTest;

TEST_F(MessageBoxTest, HeadlessAnswersComeFromTheQueueAndTextsAreKept) {
    h::QueueMessageBoxAnswer(plat::IDNO);
    const std::string text = plat::Sjis("ゲームを終了します。よろしいですか？");
    EXPECT_EQ(plat::MessageBox(text, plat::Sjis("警告"), plat::MB_YESNO | plat::MB_ICONQUESTION), plat::IDNO);
    // Empty queue: the default button, and the record says so.
    EXPECT_EQ(plat::MessageBox("a", "b", plat::MB_YESNO), plat::IDYES);
    EXPECT_EQ(plat::MessageBox("a", "b", plat::MB_YESNO | plat::MB_DEFBUTTON2), plat::IDNO);
    EXPECT_EQ(plat::MessageBox("a", "b", plat::MB_OK), plat::IDOK);
    const auto& boxes = h::MessageBoxes();
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].textCp932, text);
    EXPECT_EQ(boxes[0].captionCp932, plat::Sjis("警告"));
    EXPECT_FALSE(boxes[0].defaultAnswer);
    EXPECT_TRUE(boxes[1].defaultAnswer);
}

TEST_F(MessageBoxTest, InWindowBoxAnswersKeysAndClicksAndGivesThePictureBack) {
    h::SetInteractiveMessageBoxes(true);
    test::SolidWindow w{0x00204060};
    ASSERT_TRUE(w.Create("t", 0, 0, false));
    w.InvalidateAndUpdate(nullptr);
    const uint32_t t = plat::NowMs();
    struct Case {
        std::vector<int> keys;
        unsigned flags;
        int want;
    } cases[] = {
        {{plat::VK_RETURN}, plat::MB_YESNO, plat::IDYES},
        {{plat::VK_ESCAPE}, plat::MB_YESNO, plat::IDNO},
        {{plat::VK_RIGHT, plat::VK_RETURN}, plat::MB_OKCANCEL, plat::IDCANCEL},
        {{'N'}, plat::MB_YESNO, plat::IDNO},
        {{plat::VK_ESCAPE}, plat::MB_OK, plat::IDOK},
    };
    for (const Case& c : cases) {
        uint64_t presentsDuring = 0;
        for (int vk : c.keys) {
            // Input is scheduled before the call because MessageBox doesn't return until it is
            // answered. Press and release share the time t, so the order of scheduling matters.
            h::ScheduleKey(t, vk, true);
            h::ScheduleKey(t, vk, false);
        }
        h::SetFrameObserver([&](const uint32_t* px) {
            // While the box is up the middle of the picture is the box's grey face.
            if (px[240 * 640 + 320] != 0x00204060u) ++presentsDuring;
        });
        EXPECT_EQ(plat::MessageBox(plat::Sjis("テスト"), "t", c.flags), c.want);
        EXPECT_GT(presentsDuring, 0u);
    }
    // The last observer holds a reference to presentsDuring, which ended with the loop, so it has
    // to go before another frame is shown.
    h::SetFrameObserver({});
    EXPECT_EQ(h::LastFrame()[240 * 640 + 320], 0x00204060u);  // painted again underneath

    // Clicks: one beside the box does nothing; press and release on the Yes button
    // (the left one of the two centred below the text) answers it.
    h::ScheduleClick(t, 0, 5, 5, true);
    h::ScheduleClick(t, 0, 5, 5, false);
    h::ScheduleClick(t, 0, 270, 264, true);
    h::ScheduleClick(t, 0, 270, 264, false);
    // No is the default button here, so IDYES can only come from the click on Yes.
    EXPECT_EQ(plat::MessageBox("click", "t", plat::MB_YESNO | plat::MB_DEFBUTTON2), plat::IDYES);
}

}  // namespace
