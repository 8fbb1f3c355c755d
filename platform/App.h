// The application loop. Run() calls InitInstance, then dispatches messages and runs
// idle passes until WM_QUIT, then ExitInstance.
//
// Idle passes run back to back while OnIdle answers true, so a computing script
// runs at full speed. A pass that did nothing useful says so with MarkPassIdle()
// and names the earliest time anything it runs needs the next pass with WakeBy();
// the loop then sleeps in the window system's event wait until an event, a
// posted message or that time. Without a WakeBy nothing is due: only an event
// wakes it (with a backstop of kIdleBackstopMs). While the application is in the background (the last
// WM_ACTIVATEAPP said inactive) every pass is followed by a wait of at most kInactiveWaitMs. OnIdle answering
// false stops the passes until the next message arrives.
//
// The window system is pumped at most about once a millisecond (a pump costs
// microseconds); in between only our own queue is looked at.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/Window.h"

namespace plat {

// "Soon": what a component answers that polls something and has no exact deadline.
inline constexpr uint32_t kIdleWaitMs = 5;
// The longest an idle wait lasts with nothing due.
inline constexpr uint32_t kIdleBackstopMs = 1000;
inline constexpr uint32_t kInactiveWaitMs = 20;

class App {
public:
    App();
    virtual ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // False ends the program (ExitInstance still runs).
    virtual bool InitInstance() { return true; }
    // Its result is the result of Run.
    virtual int ExitInstance() { return exitCode_; }
    // One idle pass; `count` counts the passes since the last dispatched message.
    virtual bool OnIdle(long count) { return false; }

    int Run();
    // One idle pass as Run makes it: OnIdle with the pass's idle mark and wake time
    // cleared first. Its result is OnIdle's.
    bool RunIdlePass(long count);
    // The last pass called MarkPassIdle.
    bool PassWasIdle() const { return passIdle_; }

    // The main window: its destruction posts WM_QUIT; the raise request and the
    // message boxes go to it. Atomic: the single-instance listener reads it
    // from its own thread while start-up may still be setting it.
    void SetMainWindow(Window* window) { mainWindow_ = window; }
    Window* GetMainWindow() const { return mainWindow_; }

    // Called from OnIdle: this pass ran no instruction; wait before the next one.
    void MarkPassIdle() { passIdle_ = true; }
    // Called from OnIdle: the next pass is needed by `deadline` (a NowMs time); the
    // earliest of the calls of one pass counts. A deadline already reached gives
    // no wait at all.
    void WakeBy(uint32_t deadline);
    // How long the idle wait after this pass lasts, as of `now`.
    uint32_t IdleWaitMs(uint32_t now) const;
    // The application is in the foreground, as of the last dispatched WM_ACTIVATEAPP.
    bool IsAppActive() const;

    // The application object of the running program (null before one exists).
    static App* Current();

private:
    std::atomic<Window*> mainWindow_{nullptr};
    bool passIdle_ = false;
    bool wakeSet_ = false;
    uint32_t wakeBy_ = 0;
    int exitCode_ = 0;
    friend class WindowSystem;
};

// Posts WM_QUIT: Run (and any modal loop) ends once it reaches it.
void PostQuitMessage(int exitCode);

// Moves the window system's pending events into the message queue and dispatches
// none of them: for a wait inside a handler that must not run other handlers (a
// menu, a quick save) on top of itself. The loop dispatches them, in order, once
// the handler has returned; the asynchronous key state follows the events at once.
// True when WM_QUIT is waiting in the queue (a termination signal, say), so the
// wait can end early.
bool PumpWithoutDispatch();

// A nested modal loop: dispatches messages (never OnIdle) until `done` answers true
// or WM_QUIT arrives (which is posted again, so the outer loop ends too; the result
// is then false). The owner window is disabled for the time of the loop and its
// input messages go to `onInput` instead (which may be empty to drop them).
// Before dispatch every message goes through the message-filter hook with
// MSGF_DIALOGBOX. A hook that wants a key seen again posts it to the owner window:
// inside the loop that is input and reaches `onInput`.
bool RunModalLoop(Window* owner, const std::function<void(const MSG&)>& onInput,
                  const std::function<bool()>& done);

// The thread's message-filter hook (WH_MSGFILTER): called in modal loops before a
// message is dispatched; answering true eats the message. One hook at a time; an
// empty function removes it.
using MessageFilterHook = std::function<bool(int code, MSG& msg)>;
void SetMessageFilterHook(MessageFilterHook hook);
bool HasMessageFilterHook();

}  // namespace plat
