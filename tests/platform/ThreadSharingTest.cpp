// What the platform shares between its threads: the cursor every posted message
// carries, and the main window the single-instance listener raises. The tests
// run the shared paths from two threads at once. The normal build checks what
// arrives; a ThreadSanitizer build (made as docs/threads.md says) also reports
// any unguarded access on these paths:
//   build-tsan/tests/platform_tests --gtest_filter='ThreadSharing*' --gtest_repeat=5
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "HeadlessFixture.h"
#include "platform/SingleInstance.h"
#include "platform/Window.h"
#include "platform/WindowSystem.h"
#include "support/EnvFixture.h"

namespace {

using plat::POINT;
using plat::WindowSystem;

bool SendRaiseRequest(const std::string& socketPath) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
    const bool ok =
        connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && write(fd, "raise", 5) == 5;
    close(fd);
    return ok;
}

class RaisedWindow : public plat::Window {
public:
    int raises = 0;
    void OnRaiseRequest() override { ++raises; }
};

class PlainApp : public plat::App {};

using ThreadSharingTest = HeadlessTest;

TEST_F(ThreadSharingTest, PostsFromAnotherThreadCarryAWholeCursorWhileTheMouseMoves) {
    // Every reported point has y == 2x + 1, so a message carrying half of one
    // point and half of another shows up as a broken pair.
    constexpr int kPosts = 3000;
    WindowSystem& ws = WindowSystem::Get();
    ws.ReportMouseMove(POINT{0, 1});
    std::thread poster([&] {
        for (int i = 0; i < kPosts; ++i) ws.Post(nullptr, plat::WM_USER + 1, plat::WPARAM(i), 0);
    });
    for (int i = 0; i < kPosts; ++i) ws.ReportMouseMove(POINT{i * 65537, i * 131074 + 1});
    poster.join();

    int taken = 0;
    WindowSystem::Entry e;
    while (ws.Take(&e)) {
        ASSERT_EQ(e.msg.message, plat::WM_USER + 1);
        EXPECT_EQ(e.msg.wParam, plat::WPARAM(taken));
        ASSERT_EQ(e.msg.pt.y, e.msg.pt.x * 2 + 1) << "message " << taken;
        ++taken;
    }
    EXPECT_EQ(taken, kPosts);
}

TEST_F(ThreadSharingTest, RaiseRequestsArrivingWhileTheMainWindowIsSetReachIt) {
    // The second copy of the game may ask to be raised while the first is still
    // making its window: the listener then reads the main window as it is set.
    ScratchRuntimeDir run;
    PlainApp app;
    RaisedWindow w;
    ASSERT_TRUE(w.Create("threads", 0, 0, false));
    plat::SingleInstance instance;
    ASSERT_EQ(instance.Acquire("threads"), plat::SingleInstance::Result::kFirst);

    std::atomic<bool> stop{false};
    std::thread asker([&] {
        while (!stop.load()) SendRaiseRequest(instance.SocketPath());
    });
    for (int i = 0; i < 2000; ++i) app.SetMainWindow(i % 2 ? &w : nullptr);
    app.SetMainWindow(&w);
    stop.store(true);
    asker.join();

    // Requests still on their way are dispatched first; then, with the window in
    // place, one more request reaches it.
    auto dispatchFor = [](int ms) {
        for (int i = 0; i < ms; ++i) {
            plat::RunModalLoop(nullptr, {}, [] { return WindowSystem::Get().QueueEmpty(); });
            usleep(1000);
        }
    };
    dispatchFor(100);
    const int before = w.raises;
    ASSERT_TRUE(SendRaiseRequest(instance.SocketPath()));
    for (int i = 0; i < 2000 && w.raises == before; ++i) dispatchFor(1);
    EXPECT_EQ(w.raises, before + 1);
    app.SetMainWindow(nullptr);
}

}  // namespace
