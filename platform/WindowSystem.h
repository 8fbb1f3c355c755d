// Inside the platform: the one message queue, the input state tables, the window
// image with its present rate, the modal-loop stack, and the interface a backend
// (SDL or headless) implements. Game code uses App.h, Window.h and Input.h instead.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

#include "platform/App.h"
#include "platform/Display.h"
#include "platform/Window.h"

namespace plat {

class Cursor;

// What a backend does for the platform. All calls come from the user-interface
// thread except Wake.
class BackendImpl {
public:
    virtual ~BackendImpl() = default;

    virtual DesktopMode Desktop() = 0;
    virtual bool OpenWindow(const std::string& titleUtf8, int x, int y, bool fullScreen) = 0;
    virtual void CloseWindow() = 0;
    virtual void SetTitle(const std::string& titleUtf8) = 0;
    virtual void SetFullScreen(bool fullScreen) = 0;
    virtual void Show(bool visible) = 0;
    virtual void Minimize() = 0;
    virtual void Restore() = 0;
    virtual void Raise() = 0;
    virtual void Move(int x, int y) = 0;
    virtual POINT Position() = 0;
    // Shows the 640x480 image.
    virtual void Present(const uint32_t* pixels) = 0;
    // Whether presents should be rate-limited (a real screen) or all shown (tests).
    virtual bool RateLimitsPresents() const = 0;
    // Whether a window opened here is seen by anyone (not under SDL's dummy or
    // offscreen driver). A message box without the game window needs one; else it
    // is answered with its default button (its text is on stderr).
    virtual bool ShowsWindows() = 0;
    // Moves the window system's pending events into the queue through the Report*
    // calls of WindowSystem. `force`: pump even if the last pump was very recent.
    virtual void Pump(bool force) = 0;
    // Sleeps until the window system has an event, Wake() is called, or the timeout.
    virtual void Wait(uint32_t timeoutMs) = 0;
    // Any thread: ends a Wait early.
    virtual void Wake() = 0;
    virtual void SetCapture(bool capture) = 0;
    virtual void ClipCursor(const RECT* logical) = 0;
    virtual void WarpCursor(int x, int y) = 0;
    // Where the cursor is when it is outside the window (logical); false: unknown.
    virtual bool QueryCursor(POINT* logical) = 0;
    // Shows frame `frame` of the cursor (platform/Cursor.h); the cursor stays alive
    // until another one is shown.
    virtual void ShowCursor(const Cursor* /*cursor*/, size_t /*frame*/) {}
    // Text input (and the input method's composition) for an edit field; `caret` is
    // where the candidate window may go, logical coordinates.
    virtual void SetTextInput(bool on, const RECT& caret) {}
    virtual uint32_t JoystickBits() = 0;
    virtual bool HasJoystick() = 0;
    // A message box answered without drawing one in the window (headless: from the
    // queue); nothing when the in-window message box is to be drawn.
    virtual std::optional<int> AnswerMessageBox(std::string_view textCp932, std::string_view captionCp932,
                                                unsigned flags) = 0;
};

// Something drawn over the window's picture after every paint (the modal UI).
class Overlay {
public:
    virtual ~Overlay() = default;
    virtual void Draw(WindowImage image) = 0;
    virtual RECT Bounds() const = 0;
};

class WindowSystem {
public:
    static WindowSystem& Get();

    BackendImpl& Backend();
    bool HasBackend() const { return backend_ != nullptr; }
    void SetBackend(std::unique_ptr<BackendImpl> backend);

    // --- what backends report (user-interface thread) ---
    // vk is the specific key (VK_LSHIFT, VK_RCONTROL, … or a plain key).
    void ReportKey(int vk, bool down, bool repeat);
    // button 0 left, 1 right, 2 middle; logical coordinates.
    void ReportButton(int button, bool down, POINT pt);
    void ReportMouseMove(POINT pt);
    void ReportWheel(int delta, POINT pt);
    void ReportMouseInside(bool inside) { mouseInside_ = inside; }
    void ReportFocus(bool gained);
    void ReportMinimized(bool minimized);
    void ReportMoved(int x, int y);
    void ReportClose();
    // The window system lost the shown picture (exposed): show the image again.
    void ReportExposed();
    // Committed text and the input method's composition, UTF-8 (platform/TextInput.h).
    void ReportText(std::string_view utf8);
    void ReportComposition(std::string_view utf8, int cursor);

    // --- queue ---
    bool Post(Window* target, uint32_t msg, WPARAM w, LPARAM l, bool fromInput = false, int specificVk = 0);
    void PostQuit(int code);
    // Takes the next message; false when the queue is empty.
    struct Entry {
        MSG msg;
        bool fromInput = false;
        int specificVk = 0;
        bool quit = false;
        int quitCode = 0;
    };
    bool Take(Entry* entry);
    bool QueueEmpty() const { return queued_.load(std::memory_order_acquire) == 0; }
    // A WM_QUIT is waiting in the queue.
    bool QuitQueued() const;
    // Dispatches one message (applying key state, the hook and the modal routing).
    void Dispatch(Entry& entry);
    // Only the key state part of Dispatch, for a message handled without dispatch.
    void ApplyInput(const Entry& entry) {
        if (entry.fromInput) ApplyInputState(entry);
    }
    // Waits for a message or an event, at most timeoutMs (also bounded by a
    // held-back present, which is then shown).
    void WaitForWork(uint32_t timeoutMs);
    void PumpBackend(bool force);

    // --- windows ---
    void Register(Window* w);
    void Unregister(Window* w);
    bool IsAlive(Window* w);
    Window* TopLevel() const { return topLevel_; }
    void SetTopLevel(Window* w) { topLevel_ = w; }

    // --- picture ---
    WindowImage Image();
    void DrawOverlays();
    void RequestPresent();
    void FlushPresent();
    void FlushPresentIfDue();
    void PushOverlay(Overlay* overlay) { overlays_.push_back(overlay); }
    void PopOverlay(Overlay* overlay);

    // --- input state ---
    int16_t KeyState(int vk) const;
    int16_t AsyncKeyState(int vk);
    POINT CursorPos();
    void SetCursorPosLogical(POINT pt) { cursor_ = pt; }
    Window* Capture() const { return capture_; }
    void SetCapture(Window* w);
    bool AppActive() const { return appActive_; }

    // --- modal loops and hook ---
    // `take` (may be empty) sees every message before it is dispatched; true takes it
    // (the dialog toolkit takes the owner's WM_CLOSE).
    bool RunModal(Window* owner, const std::function<void(const MSG&)>& onInput,
                  const std::function<bool()>& done, const std::function<bool(const MSG&)>& take = {});
    void SetHook(MessageFilterHook hook) { hook_ = std::move(hook); }
    bool HasHook() const { return static_cast<bool>(hook_); }
    int ModalDepth() const { return static_cast<int>(modal_.size()); }

    App* CurrentApp() const { return app_; }
    void SetCurrentApp(App* app) { app_ = app; }

    // Forgets queued messages and input state (between tests).
    void ResetState();

private:
    WindowSystem();
    void ApplyInputState(const Entry& e);
    uint32_t MouseKeyFlags() const;
    void SetAsync(int vk, bool down);
    void SetSync(int vk, bool down);

    std::unique_ptr<BackendImpl> backend_;
    std::thread::id uiThread_;

    mutable std::mutex mutex_;  // queue and window registry
    std::deque<Entry> queue_;
    std::atomic<size_t> queued_{0};
    std::unordered_set<Window*> alive_;
    Window* topLevel_ = nullptr;

    // Input state. Async: bit 0 held, bit 1 pressed since asked. Sync: bit 0 held,
    // bit 1 toggle.
    std::array<std::atomic<uint8_t>, 256> async_{};
    std::array<uint8_t, 256> sync_{};
    // Atomic: every posted message carries it, from whichever thread posts.
    std::atomic<POINT> cursor_{};
    static_assert(std::atomic<POINT>::is_always_lock_free);
    bool mouseInside_ = true;
    Window* capture_ = nullptr;
    bool appActive_ = true;
    bool reportedIconic_ = false;

    std::vector<uint32_t> image_;
    bool presentPending_ = false;
    bool presentedOnce_ = false;
    uint32_t lastPresent_ = 0;
    std::vector<Overlay*> overlays_;

    struct Modal {
        Window* owner;
        const std::function<void(const MSG&)>* onInput;
    };
    std::vector<Modal> modal_;
    MessageFilterHook hook_;
    App* app_ = nullptr;

    friend class Window;
    friend class App;
};

bool IsInputMessage(uint32_t msg);

}  // namespace plat

namespace plat {
// Backend factories (platform/sdl, platform/headless).
std::unique_ptr<BackendImpl> MakeSdlBackend();
std::unique_ptr<BackendImpl> MakeHeadlessBackend();
}  // namespace plat
