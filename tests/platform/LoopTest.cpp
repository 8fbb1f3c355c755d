/*
 * Runs the platform message loop on the headless backend: a test schedules input or posts
 * messages, lets App::Run or RunModalLoop dispatch them, and compares what RecordingWindow's
 * handlers stored. TestApp hands its idle pass to a lambda of the test, which can start threads,
 * ask for waits or post the quit that ends the run. Unless a test asks for the real clock, time is
 * the fixture's manual clock, so pass times can be compared exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "HeadlessFixture.h"
#include "platform/Input.h"
#include "platform/Window.h"
#include "platform/WindowSystem.h"

namespace {

using plat::POINT;

// A window that records what reaches its handlers.
class RecordingWindow : public plat::Window {
public:
    // wParam and lParam of each OnUser call. The message number is not kept, so a test that must
    // tell messages apart does so by these values.
    std::vector<std::pair<plat::WPARAM, plat::LPARAM>> user;
    std::vector<uint32_t> commands, keysDown, sysKeysDown;
    // Three handlers share this list so that their relative order can be checked. An entry has the
    // message number in its low 16 bits and the state or type above them; a state of 0 leaves the
    // bare message number.
    std::vector<uint32_t> activation;  // messages in arrival order
    std::vector<POINT> clicks;

    plat::LRESULT OnUser(uint32_t, plat::WPARAM w, plat::LPARAM l) override {
        user.emplace_back(w, l);
        return 0;
    }
    bool OnCommand(plat::WPARAM w, plat::LPARAM) override {
        commands.push_back(plat::LoWord(w));
        return true;
    }
    void OnKeyDown(uint32_t vk, uint32_t, uint32_t) override { keysDown.push_back(vk); }
    void OnSysKeyDown(uint32_t vk, uint32_t, uint32_t) override { sysKeysDown.push_back(vk); }
    void OnLButtonDown(uint32_t, POINT pt) override { clicks.push_back(pt); }
    void OnActivate(uint32_t state, bool) override {
        activation.push_back(plat::WM_ACTIVATE | (state << 16));
    }
    void OnActivateApp(bool active) override {
        activation.push_back(plat::WM_ACTIVATEAPP | (uint32_t(active) << 16));
    }
    void OnSize(uint32_t type, int, int) override { activation.push_back(plat::WM_SIZE | (type << 16)); }
};

// An application whose idle pass is a function of the test.
class TestApp : public plat::App {
public:
    // Must be set before Run: calling an empty std::function throws.
    std::function<bool(long)> idle;
    // Not owned, and must be set before Run because InitInstance dereferences it.
    RecordingWindow* window = nullptr;
    // Creates the window during Run, which is why the tests with a TestApp never call Create
    // themselves.
    bool InitInstance() override {
        if (!window->Create("test", 0, 0, false)) return false;
        SetMainWindow(window);
        return true;
    }
    bool OnIdle(long count) override { return idle(count); }
};

using LoopTest = HeadlessTest;

// Only the order within one posting thread is fixed; the four streams may interleave in any way.
TEST_F(LoopTest, PostedMessagesKeepTheirOrderAcrossThreads) {
    RecordingWindow w;
    TestApp app;
    app.window = &w;
    constexpr int kThreads = 4, kPerThread = 2000;
    std::vector<std::thread> posters;
    app.idle = [&](long count) {
        // The threads start from an idle pass because the window exists by then. The empty check
        // keeps a later pass with count 0 from starting them again.
        if (count == 0 && posters.empty()) {
            for (int t = 0; t < kThreads; ++t)
                posters.emplace_back([&w, t] {
                    // wParam names the thread and lParam is its running number, which the check
                    // after the run relies on.
                    for (int i = 0; i < kPerThread; ++i) EXPECT_TRUE(w.PostMessage(plat::WM_USER + 1, t, i));
                });
        }
        // Quits only once all 4 * 2000 = 8000 messages were handled, so no thread still has one to
        // post when Run returns.
        if (w.user.size() == size_t(kThreads * kPerThread)) plat::PostQuitMessage(0);
        app.MarkPassIdle();
        return true;
    };
    app.Run();
    for (auto& t : posters) t.join();
    ASSERT_EQ(w.user.size(), size_t(kThreads * kPerThread));
    // next[t] is the number expected next from thread t. With the total already checked, a lost,
    // doubled or swapped message breaks the equality.
    std::vector<plat::LPARAM> next(kThreads, 0);
    for (auto [t, i] : w.user) {
        ASSERT_EQ(i, next[t]) << "thread " << t;
        ++next[t];
    }
}

TEST_F(LoopTest, DestroyedWindowRefusesPostsAndLosesPendingOnes) {
    RecordingWindow w;
    ASSERT_TRUE(w.Create("t", 0, 0, false));
    // Accepted while the window lives, but nothing dispatches before DestroyWindow, so it is still
    // pending then.
    EXPECT_TRUE(w.PostMessage(plat::WM_USER + 2));
    w.DestroyWindow();
    // A message target that was never created still takes messages.
    RecordingWindow target;
    EXPECT_TRUE(target.PostMessage(plat::WM_USER + 3, 7));
    bool done = false;
    target.PostMessage(plat::WM_USER + 4);
    // The post to w was made before both of these, so had it survived it would have been
    // dispatched before the loop ends. That gives the check for an empty w.user its meaning.
    plat::RunModalLoop(nullptr, {}, [&] {
        done = target.user.size() == 2;
        return done;
    });
    EXPECT_TRUE(w.user.empty());
    EXPECT_EQ(target.user[0].first, 7u);
}

TEST_F(LoopTest, IdleWaitsLastUntilTheEarliestDeadlineOrTheNextEvent) {
    // With a manual clock only the loop's waits move time: each pass sees how long
    // the wait before it lasted.
    RecordingWindow w;
    TestApp app;
    app.window = &w;
    const uint32_t start = plat::NowMs();
    plat::headless::ScheduleKey(start + 300, 'A', true);
    std::vector<int32_t> passes;  // times of the passes, relative to start
    app.idle = [&](long) {
        passes.push_back(plat::TimeDiff(plat::NowMs(), start));
        // Without this call the loop would start the next pass at once, and the deadlines set
        // below would not be waited for.
        app.MarkPassIdle();
        switch (passes.size()) {
            case 1:  // the earliest of several deadlines counts
                app.WakeBy(start + 40);
                app.WakeBy(start + 12);
                app.WakeBy(start + 90);
                break;
            case 2: app.WakeBy(start + 5); break;  // already reached: no wait
            case 3: break;                         // nothing due: the key at 300 wakes it
            case 4: break;                         // nothing due and no event: the backstop
            default: plat::PostQuitMessage(0);
        }
        return true;
    };
    app.Run();
    // Pass 1 waits for 12, the least of 40, 12 and 90. Pass 2 asks for 5, already past, so pass 3
    // also runs at 12. Pass 3 sets no deadline and sleeps until the key at 300. Pass 4 has
    // neither, so the backstop length is added to 300.
    EXPECT_EQ(passes, (std::vector<int32_t>{0, 12, 12, 300, 300 + int32_t(plat::kIdleBackstopMs)}));
    EXPECT_EQ(w.keysDown, (std::vector<uint32_t>{'A'}));
}

TEST_F(LoopTest, DeadlinesAcrossTheClockWrapAndPassesThatAreNotIdle) {
    RecordingWindow w;
    TestApp app;
    app.window = &w;
    // 16 ms before the 32-bit millisecond counter wraps to 0.
    Clock().Set(0xFFFFFFF0u);
    std::vector<uint32_t> passes;
    app.idle = [&](long) {
        passes.push_back(plat::NowMs());
        if (passes.size() == 1) {
            app.MarkPassIdle();
            // The unsigned sum wraps to 0x20, a smaller number than now although it lies 48 ms
            // ahead. A plain less-than would take the deadline as reached and run pass 2 without a
            // wait.
            app.WakeBy(0xFFFFFFF0u + 0x30);  // past the wrap
        } else if (passes.size() == 2) {
            app.WakeBy(plat::NowMs() + 500);  // a deadline alone does not make the pass idle
        } else {
            plat::PostQuitMessage(0);
        }
        return true;
    };
    app.Run();
    // Pass 2 did not call MarkPassIdle, so pass 3 follows at the same 0x20 instead of 500 ms
    // later.
    EXPECT_EQ(passes, (std::vector<uint32_t>{0xFFFFFFF0u, 0x20, 0x20}));
}

TEST_F(LoopTest, AMessagePostedFromAnotherThreadEndsTheIdleWait) {
    // The poster really sleeps, and the measured delay is real time, so the manual clock would not
    // do.
    UseRealClock();
    RecordingWindow w;
    TestApp app;
    app.window = &w;
    std::thread poster;
    std::chrono::steady_clock::time_point posted{}, seen{};
    app.idle = [&](long) {
        // False only on the first pass: the thread stays joinable until the join after Run, so
        // just one is started.
        if (!poster.joinable()) {
            poster = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                posted = std::chrono::steady_clock::now();
                w.PostMessage(plat::WM_USER + 1, 7, 0);
            });
        }
        if (!w.user.empty()) {
            seen = std::chrono::steady_clock::now();
            plat::PostQuitMessage(0);
        }
        app.MarkPassIdle();  // nothing due: only the message can end the wait early
        return true;
    };
    app.Run();
    // The join also orders the poster's write of posted before the read below.
    poster.join();
    ASSERT_EQ(w.user.size(), 1u);
    // Woken by the post, not by the once-a-second backstop.
    EXPECT_LT(seen - posted, std::chrono::milliseconds(plat::kIdleBackstopMs / 2));
}

TEST_F(LoopTest, BusyPassesRunBackToBackAndInactivePassesWaitLonger) {
    RecordingWindow w;
    TestApp app;
    app.window = &w;
    long busy = 0, inactive = 0;
    const uint32_t start = plat::NowMs();
    // Due 1 ms after the start, so it cannot arrive while the busy passes hold the clock at start.
    plat::headless::ScheduleFocus(start + 1, false);
    app.idle = [&](long) {
        if (busy < 1000) {
            // A computing script: no pass waits, so the manual clock stands still.
            EXPECT_EQ(plat::NowMs(), start);
            ++busy;
            return true;
        }
        if (busy == 1000) {
            ++busy;
            // No pass has waited so far, so without this step the manual clock would never reach
            // the scheduled focus loss.
            Clock().Advance(1);  // let the focus loss arrive
            return true;
        }
        if (!app.IsAppActive()) ++inactive;
        // The count limit ends the run if inactive passes did not wait: the clock would then stand
        // still and the time limit never be reached.
        if (plat::TimeDiff(plat::NowMs(), start) >= 1001 || inactive > 100000) plat::PostQuitMessage(0);
        return true;
    };
    app.Run();
    // From start + 1 to start + 1001 the clock moves only by the waits of inactive passes, which
    // gives about 1000 / kInactiveWaitMs of them. The 2 either way allows for the passes at both
    // ends.
    EXPECT_GE(inactive, 1000 / long(plat::kInactiveWaitMs) - 2);
    EXPECT_LE(inactive, 1000 / long(plat::kInactiveWaitMs) + 2);
}

TEST_F(LoopTest, AcceleratorsTurnKeysIntoCommands) {
    RecordingWindow w;
    ASSERT_TRUE(w.Create("t", 0, 0, false));
    // Each entry is modifier flags, key and command id. The modifiers must match too: '2' and
    // Enter are sent again below without theirs and must arrive as ordinary keys.
    w.SetAccelerators({{plat::FVIRTKEY | plat::FALT, plat::VK_RETURN, 32804},
                       {plat::FVIRTKEY, plat::VK_F1, 32776},
                       {plat::FVIRTKEY | plat::FCONTROL, '2', 32795}});
    namespace h = plat::headless;
    const uint32_t t = plat::NowMs();
    h::ScheduleKey(t, plat::VK_LMENU, true);
    h::ScheduleKey(t, plat::VK_RETURN, true);  // Alt+Enter
    h::ScheduleKey(t, plat::VK_RETURN, false);
    h::ScheduleKey(t, plat::VK_LMENU, false);
    h::ScheduleKey(t, plat::VK_F1, true);
    h::ScheduleKey(t, plat::VK_LCONTROL, true);
    h::ScheduleKey(t, '2', true);  // Ctrl+2
    h::ScheduleKey(t, plat::VK_LCONTROL, false);
    h::ScheduleKey(t, '2', true);              // 2 without Ctrl: no entry
    h::ScheduleKey(t, plat::VK_RETURN, true);  // Enter without Alt: no entry
    // Both conditions are needed: an event no longer pending with the backend may still sit in the
    // queue, undispatched.
    plat::RunModalLoop(nullptr, {}, [&] { return h::PendingEvents() == 0 && w.keysDown.size() >= 3; });
    EXPECT_EQ(w.commands, (std::vector<uint32_t>{32804, 32776, 32795}));
    // Only the Alt press itself gets here, under the side-neutral code VK_MENU though VK_LMENU was
    // sent. The Enter after it became a command and reaches no key handler.
    EXPECT_EQ(w.sysKeysDown, (std::vector<uint32_t>{plat::VK_MENU}));
    EXPECT_EQ(w.keysDown, (std::vector<uint32_t>{plat::VK_CONTROL, '2', plat::VK_RETURN}));
}

// Two key states are compared: GetKeyState changes when a key message is dispatched,
// GetAsyncKeyState as soon as the event is polled. In both the top bit means held, so a held key
// reads as negative; the low bit of the asynchronous state means pressed since the last question.
TEST_F(LoopTest, KeyStateFollowsDispatchAndAsyncStateLatchesPresses) {
    RecordingWindow w;
    ASSERT_TRUE(w.Create("t", 0, 0, false));
    namespace h = plat::headless;
    const uint32_t t = plat::NowMs();
    h::ScheduleKey(t, plat::VK_LCONTROL, true);
    auto& ws = plat::WindowSystem::Get();
    ws.PumpBackend(true);
    // Seen by the window system, not yet dispatched.
    EXPECT_EQ(uint16_t(plat::GetAsyncKeyState(plat::VK_CONTROL)), 0x8001u);
    EXPECT_EQ(uint16_t(plat::GetAsyncKeyState(plat::VK_CONTROL)), 0x8000u);  // latch drained
    // The press is queued but not dispatched, so this state still says up.
    EXPECT_GE(plat::GetKeyState(plat::VK_CONTROL), 0);
    plat::RunModalLoop(nullptr, {}, [&] { return ws.QueueEmpty(); });
    EXPECT_LT(plat::GetKeyState(plat::VK_CONTROL), 0);
    EXPECT_LT(plat::GetKeyState(plat::VK_LCONTROL), 0);

    // A tap between two questions: not held now, but pressed since asked.
    h::ScheduleKey(t, plat::VK_SPACE, true);
    h::ScheduleKey(t, plat::VK_SPACE, false);
    // Shift stays held while either side is.
    h::ScheduleKey(t, plat::VK_LSHIFT, true);
    h::ScheduleKey(t, plat::VK_RSHIFT, true);
    h::ScheduleKey(t, plat::VK_LSHIFT, false);
    ws.PumpBackend(true);
    // Low bit without the top one: the release was polled too, but the press stays latched until
    // asked for.
    EXPECT_EQ(uint16_t(plat::GetAsyncKeyState(plat::VK_SPACE)), 0x0001u);
    EXPECT_EQ(uint16_t(plat::GetAsyncKeyState(plat::VK_SPACE)), 0x0000u);
    EXPECT_LT(plat::GetAsyncKeyState(plat::VK_SHIFT), 0);
    plat::RunModalLoop(nullptr, {}, [&] { return ws.QueueEmpty(); });
    EXPECT_GE(plat::GetKeyState(plat::VK_SPACE), 0);
    EXPECT_LT(plat::GetKeyState(plat::VK_SHIFT), 0);
    EXPECT_GE(plat::GetKeyState(plat::VK_LSHIFT), 0);
}

TEST_F(LoopTest, ModalLoopDispatchesWithoutIdlePassesAndRoutesInput) {
    RecordingWindow w;
    TestApp app;
    app.window = &w;
    bool inModal = false;
    long idleInModal = 0;
    std::vector<uint32_t> modalInput, hooked;
    // Returning false lets the message go on, so the hook only watches.
    plat::SetMessageFilterHook([&](int code, plat::MSG& m) {
        EXPECT_EQ(code, plat::MSGF_DIALOGBOX);
        hooked.push_back(m.message);
        return false;
    });
    app.idle = [&](long) {
        if (inModal) ++idleInModal;
        // w.user is filled by the time the modal loop ends, so a later pass cannot open a second
        // one.
        if (!inModal && w.user.empty()) {
            inModal = true;
            plat::headless::ScheduleKey(plat::NowMs() + 5, plat::VK_ESCAPE, true);
            w.PostMessage(plat::WM_USER + 9);
            // Disables w while it runs. The Esc key therefore goes to the input callback, while
            // the posted message still reaches w; the end condition waits for both.
            plat::RunModalLoop(
                &w, [&](const plat::MSG& m) { modalInput.push_back(uint32_t(m.wParam)); },
                [&] { return !modalInput.empty() && !w.user.empty(); });
            inModal = false;
            EXPECT_TRUE(w.IsWindowEnabled());
            plat::PostQuitMessage(3);
        }
        app.MarkPassIdle();
        return true;
    };
    EXPECT_EQ(app.Run(), 3);
    // The hook holds references to this test's locals and must be gone before they are.
    plat::SetMessageFilterHook({});
    EXPECT_EQ(idleInModal, 0);
    EXPECT_EQ(modalInput, (std::vector<uint32_t>{plat::VK_ESCAPE}));
    EXPECT_TRUE(w.keysDown.empty());  // the disabled window saw no key
    EXPECT_NE(std::find(hooked.begin(), hooked.end(), plat::WM_KEYDOWN), hooked.end());
}

TEST_F(LoopTest, QuitInsideModalLoopEndsTheOuterLoopToo) {
    RecordingWindow w;
    TestApp app;
    app.window = &w;
    // Starts as true so that the false checked below can only come from RunModalLoop.
    bool modalResult = true;
    long passes = 0;
    app.idle = [&](long) {
        if (++passes == 1) {
            w.PostMessage(plat::WM_USER + 1);
            // The condition never returns true, so only the quit can end this loop. The quit must
            // then still end Run, without a second idle pass.
            modalResult = plat::RunModalLoop(&w, {}, [&] {
                if (!w.user.empty()) w.DestroyWindow();  // the main window posts WM_QUIT
                return false;
            });
        }
        return passes < 1000;
    };
    app.Run();
    EXPECT_FALSE(modalResult);
    EXPECT_EQ(passes, 1);
}

TEST_F(LoopTest, FocusAndMinimiseArriveInTheWin32Order) {
    RecordingWindow w;
    ASSERT_TRUE(w.Create("t", 0, 0, false));  // showing it activates it
    namespace h = plat::headless;
    const uint32_t t = plat::NowMs();
    h::ScheduleFocus(t, false);
    h::ScheduleMinimize(t, true);
    h::ScheduleFocus(t, true);
    h::ScheduleMinimize(t, false);
    bool minimizedSeenDuringActivate = false;
    plat::RunModalLoop(nullptr, {}, [&] {
        // The seventh entry is the WM_ACTIVATE of the returning focus. The window must still be
        // iconic then, since the restoring WM_SIZE comes eighth.
        if (w.activation.size() == 7) minimizedSeenDuringActivate = w.IsIconic();
        return h::PendingEvents() == 0 && plat::WindowSystem::Get().QueueEmpty();
    });
    using plat::WM_ACTIVATE, plat::WM_ACTIVATEAPP, plat::WM_SIZE;
    // Gaining the focus reports the application before the window, losing it the window before the
    // application. The first two entries come from Create, before any scheduled event.
    EXPECT_EQ(w.activation,
              (std::vector<uint32_t>{WM_ACTIVATEAPP | 1 << 16, WM_ACTIVATE | plat::WA_ACTIVE << 16,  // shown
                                     WM_ACTIVATE | plat::WA_INACTIVE << 16, WM_ACTIVATEAPP,          // lost
                                     WM_SIZE | plat::SIZE_MINIMIZED << 16,  // minimised
                                     WM_ACTIVATEAPP | 1 << 16, WM_ACTIVATE | plat::WA_ACTIVE << 16,
                                     WM_SIZE | plat::SIZE_RESTORED << 16}));
    EXPECT_TRUE(minimizedSeenDuringActivate);
    EXPECT_FALSE(w.IsIconic());
}

}  // namespace
