/*
 * Runs the program's main loop: each round empties the message queue, then makes at most one idle
 * pass and sleeps if that pass allows it. The pass leaves its wishes in passIdle_, wakeSet_ and
 * wakeBy_, which RunIdlePass clears beforehand, so they hold for one round. A dispatched message
 * restarts idle passes that OnIdle had stopped.
 */
#include "platform/App.h"

#include <algorithm>
#include <atomic>

#include "platform/Clock.h"
#include "platform/Signals.h"
#include "platform/WindowSystem.h"

namespace plat {
namespace {
// Read by the single-instance listener thread.
std::atomic<App*> g_current{nullptr};
}  // namespace

App::App() {
    g_current = this;
    WindowSystem::Get().SetCurrentApp(this);
}

App::~App() {
    App* self = this;
    // Clears the pointer only if it still names this object, so a newer App stays current.
    g_current.compare_exchange_strong(self, nullptr);
    if (WindowSystem::Get().CurrentApp() == this) WindowSystem::Get().SetCurrentApp(nullptr);
}

App* App::Current() { return g_current; }

bool App::RunIdlePass(long count) {
    passIdle_ = false;
    wakeSet_ = false;
    return OnIdle(count);
}

void App::WakeBy(uint32_t deadline) {
    // The signed difference survives the wrap: deadline 5 counts as 21 ms later than 0xFFFFFFF0.
    if (!wakeSet_ || TimeDiff(deadline, wakeBy_) < 0) wakeBy_ = deadline;
    wakeSet_ = true;
}

uint32_t App::IdleWaitMs(uint32_t now) const {
    if (!wakeSet_) return kIdleBackstopMs;
    return uint32_t(std::clamp<int32_t>(TimeDiff(wakeBy_, now), 0, int32_t(kIdleBackstopMs)));
}

bool App::IsAppActive() const { return WindowSystem::Get().AppActive(); }

int App::Run() {
    WindowSystem& ws = WindowSystem::Get();
    ws.SetCurrentApp(this);
    g_current = this;
    ws.Backend();
    // SIGINT and SIGTERM end the run in order, from start-up to the end of ExitInstance.
    const TerminationSignals signals;
    if (!InitInstance()) return ExitInstance();
    long idleCount = 0;
    bool idle = true;
    for (;;) {
        ws.PumpBackend(false);
        WindowSystem::Entry e;
        bool quit = false;
        while (ws.Take(&e)) {
            if (e.quit) {
                exitCode_ = e.quitCode;
                quit = true;
                // Leaves before Dispatch, so entries queued behind the quit are not handled here.
                break;
            }
            ws.Dispatch(e);
            idle = true;
            idleCount = 0;
        }
        if (quit) break;
        ws.FlushPresentIfDue();
        if (!idle) {
            // OnIdle asked for no more passes: sleep until something happens.
            ws.WaitForWork(100);
            continue;
        }
        if (!RunIdlePass(idleCount++)) idle = false;
        if (!ws.AppActive()) {
            ws.WaitForWork(kInactiveWaitMs);
        } else if (passIdle_) {
            // The time is read after the pass, so the pass's own duration shortens the wait.
            ws.WaitForWork(IdleWaitMs(NowMs()));
        }
    }
    return ExitInstance();
}

}  // namespace plat
