// SIGINT and SIGTERM while the application runs: each ends the run in order, in
// either backend, also when it arrives just before the loop starts to wait.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/App.h"
#include "platform/Backend.h"
#include "platform/Signals.h"
#include "platform/WindowSystem.h"
#include "platform/headless/Headless.h"

namespace {

using Steady = std::chrono::steady_clock;

// Posts WM_QUIT after a long time so that a lost signal fails the test instead of
// hanging it.
class HangGuard {
public:
    HangGuard()
        : thread_([this] {
              for (int i = 0; i < 200 && !stop_; ++i)
                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
              if (!stop_) {
                  fired_ = true;
                  plat::PostQuitMessage(99);
              }
          }) {}
    ~HangGuard() {
        stop_ = true;
        thread_.join();
    }
    bool Fired() const { return fired_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> fired_{false};
    std::thread thread_;
};

// Real waits (no manual clock): the loop sleeps in the backend until woken.
class SignalTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::UseHeadlessBackend();
        plat::headless::Reset();
    }
    void TearDown() override { plat::headless::Reset(); }
};

// Waits for a click for ever: every pass runs nothing and asks for the idle wait.
class ClickWaitApp : public plat::App {
public:
    explicit ClickWaitApp(int signal) : signal_(signal) {}
    bool OnIdle(long) override {
        // The signal comes after the pass looked at the queue and before it
        // waits: the window where a flag set by the handler went unseen.
        if (passes_++ == 3) raise(signal_);
        MarkPassIdle();
        return true;
    }
    int ExitInstance() override {
        exited_ = true;
        return plat::App::ExitInstance();
    }
    bool exited_ = false;

private:
    int signal_;
    int passes_ = 0;
};

TEST_F(SignalTest, ASignalInAClickWaitEndsTheRunInOrder) {
    for (int signal : {SIGINT, SIGTERM}) {
        const uint64_t before = plat::TerminationSignalsPosted();
        ClickWaitApp app(signal);
        int code = -1;
        bool guardFired = false;
        {
            HangGuard guard;
            code = app.Run();
            guardFired = guard.Fired();
        }
        EXPECT_FALSE(guardFired) << "signal " << signal << " did not end the run";
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(app.exited_) << "ExitInstance runs after a signal";
        EXPECT_EQ(plat::TerminationSignalsPosted(), before + 1);
        plat::WindowSystem::Get().ResetState();
    }
}

TEST_F(SignalTest, AWaitWakesForASignalThatCameJustBeforeIt) {
    plat::WindowSystem& ws = plat::WindowSystem::Get();
    struct Case {
        const char* name;
        std::unique_ptr<plat::BackendImpl> (*make)();
    };
    for (const Case& c : {Case{"headless", plat::MakeHeadlessBackend}, Case{"SDL", plat::MakeSdlBackend}}) {
        ws.SetBackend(c.make());
        ws.ResetState();
        const plat::TerminationSignals installed;
        raise(SIGTERM);
        const auto start = Steady::now();
        bool guardFired = false;
        {
            HangGuard guard;
            // A wait far longer than the guard: only the signal's wake-up ends it.
            while (!ws.QuitQueued() && !guard.Fired()) ws.WaitForWork(60000);
            guardFired = guard.Fired();
        }
        EXPECT_FALSE(guardFired) << c.name;
        EXPECT_LT(Steady::now() - start, std::chrono::seconds(5)) << c.name;
        ws.ResetState();
    }
    ws.SetBackend(plat::MakeHeadlessBackend());
}

TEST_F(SignalTest, OutsideTheRunSignalsKeepTheirOwnAction) {
    static std::atomic<int> seen{0};
    seen = 0;
    struct sigaction mine {
    }, old{};
    mine.sa_handler = [](int) { seen.fetch_add(1); };
    sigemptyset(&mine.sa_mask);
    ASSERT_EQ(sigaction(SIGINT, &mine, &old), 0);
    {
        const plat::TerminationSignals outer;
        const plat::TerminationSignals inner;  // nested: one installation
    }
    raise(SIGINT);
    EXPECT_EQ(seen.load(), 1) << "the previous action is back after the run";
    sigaction(SIGINT, &old, nullptr);
    plat::WindowSystem::Get().ResetState();
}

}  // namespace
