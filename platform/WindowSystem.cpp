/*
 * Holds the one shared window system: it turns backend reports into queued messages, dispatches
 * them and shows the image. Each Report method updates the asynchronous key state at once and
 * posts a message; the loop takes it out with Take, and Dispatch brings the synchronous key state
 * up to date before handing it to the hook, the modal UI or the window. The queue and the set of
 * living windows share one mutex, so other threads may post. Presents are spaced by a minimum
 * interval, with a skipped one kept pending until the wait loop shows it.
 */
#include "platform/WindowSystem.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/Backend.h"
#include "platform/Clock.h"

namespace plat {
namespace {

std::atomic<bool> g_headlessRequested{false};

// Unset, empty or exactly "0" means no; other text, even "no", means yes.
bool EnvHeadless() {
    const char* v = std::getenv("TALELOOM_HEADLESS");
    return v && v[0] && std::strcmp(v, "0") != 0;
}

// Folds a left or right modifier into its neutral code. A result different from the argument is
// how callers recognise a sided key.
int GenericVk(int vk) {
    switch (vk) {
        case VK_LSHIFT:
        case VK_RSHIFT: return VK_SHIFT;
        case VK_LCONTROL:
        case VK_RCONTROL: return VK_CONTROL;
        case VK_LMENU:
        case VK_RMENU: return VK_MENU;
        default: return vk;
    }
}

// The left and right forms behind a generic modifier, or 0 for other keys.
std::pair<int, int> SidesOf(int generic) {
    switch (generic) {
        case VK_SHIFT: return {VK_LSHIFT, VK_RSHIFT};
        case VK_CONTROL: return {VK_LCONTROL, VK_RCONTROL};
        case VK_MENU: return {VK_LMENU, VK_RMENU};
        default: return {0, 0};
    }
}

bool IsKeyDownMessage(uint32_t m) { return m == WM_KEYDOWN || m == WM_SYSKEYDOWN; }
bool IsKeyUpMessage(uint32_t m) { return m == WM_KEYUP || m == WM_SYSKEYUP; }

}  // namespace

// Has an effect only before the backend exists, since Backend() makes its choice once.
void UseHeadlessBackend() { g_headlessRequested.store(true); }
bool IsHeadless() { return g_headlessRequested.load() || EnvHeadless(); }

bool IsInputMessage(uint32_t msg) {
    // Decides which messages a disabled window loses. The numeric limits take in character and
    // double-click messages along with the plain key and button ones.
    return (msg >= WM_KEYDOWN && msg <= 0x0109) || msg == WM_IME_COMPOSITION ||
           (msg >= WM_MOUSEMOVE && msg <= 0x020E);
}

WindowSystem& WindowSystem::Get() {
    static WindowSystem system;
    return system;
}

WindowSystem::WindowSystem() : image_(size_t(kScreenWidth) * kScreenHeight, 0) {
    for (auto& a : async_) a.store(0, std::memory_order_relaxed);
    sync_.fill(0);
}

BackendImpl& WindowSystem::Backend() {
    // Made on first use, and the calling thread is noted as the user-interface thread. The first
    // call must therefore come from the thread that runs the loop, or Post would wake the wrong
    // side.
    if (!backend_) {
        uiThread_ = std::this_thread::get_id();
        backend_ = IsHeadless() ? MakeHeadlessBackend() : MakeSdlBackend();
    }
    return *backend_;
}

void WindowSystem::SetBackend(std::unique_ptr<BackendImpl> backend) {
    uiThread_ = std::this_thread::get_id();
    backend_ = std::move(backend);
}

// ---------------------------------------------------------------- reports

void WindowSystem::SetAsync(int vk, bool down) {
    if (vk <= 0 || vk > 255) return;
    if (down) {
        // Bit 0 is "held now", bit 1 "pressed since last asked"; a press sets both.
        async_[vk].store(3);
    } else {
        // Only the held bit goes. A key tapped between two polls thus goes from 3 to 2, and
        // AsyncKeyState still reports the press.
        async_[vk].fetch_and(uint8_t(~1u));
    }
}

void WindowSystem::SetSync(int vk, bool down) {
    if (vk <= 0 || vk > 255) return;
    if (down) {
        // Here bit 1 is the toggle, as for Caps Lock, and it flips only when the key was up, so
        // auto-repeat leaves it alone. Two presses and releases run 0, 3, 2, 1, 0.
        if (!(sync_[vk] & 1)) sync_[vk] ^= 2;
        sync_[vk] |= 1;
    } else {
        sync_[vk] &= uint8_t(~1u);
    }
}

// Takes the sided key code, keeps the states of both the side and the neutral modifier, and posts
// the message with the neutral code in wParam. The sided code travels beside it for
// ApplyInputState.
void WindowSystem::ReportKey(int vk, bool down, bool repeat) {
    if (vk <= 0 || vk > 255) return;
    const int generic = GenericVk(vk);
    SetAsync(vk, down);
    if (generic != vk) {
        auto [left, right] = SidesOf(generic);
        // Read after SetAsync, so it tells whether the other side is still down; the neutral
        // modifier is released with the last of the two.
        bool held = (async_[left].load() & 1) || (async_[right].load() & 1);
        if (down) {
            async_[generic].store(3);
        } else if (!held) {
            async_[generic].fetch_and(uint8_t(~1u));
        }
    }
    // Also read after the update: when Alt itself is released this is already false, and the test
    // for VK_MENU below is what still makes the message a WM_SYSKEYUP.
    const bool altHeld = async_[VK_MENU].load() & 1;
    uint32_t msg;
    if (generic == VK_MENU || altHeld || generic == VK_F10) {
        msg = down ? WM_SYSKEYDOWN : WM_SYSKEYUP;
    } else {
        msg = down ? WM_KEYDOWN : WM_KEYUP;
    }
    // Built like Windows' lParam: repeat count 1 in the low word, bit 29 for Alt, bit 30 for "was
    // down before", bit 31 for a release. Releasing a key without Alt gives 0xC0000001, of which
    // the handlers see 0xC000 as flags.
    uint32_t l = 1;
    if (altHeld) l |= 1u << 29;
    if (repeat || !down) l |= 1u << 30;
    if (!down) l |= 1u << 31;
    Post(topLevel_, msg, WPARAM(generic), LPARAM(l), true, vk);
}

uint32_t WindowSystem::MouseKeyFlags() const {
    uint32_t f = 0;
    if (async_[VK_LBUTTON].load() & 1) f |= MK_LBUTTON;
    if (async_[VK_RBUTTON].load() & 1) f |= MK_RBUTTON;
    if (async_[VK_MBUTTON].load() & 1) f |= MK_MBUTTON;
    if (async_[VK_SHIFT].load() & 1) f |= MK_SHIFT;
    if (async_[VK_CONTROL].load() & 1) f |= MK_CONTROL;
    return f;
}

void WindowSystem::ReportButton(int button, bool down, POINT pt) {
    static constexpr int kVk[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    static constexpr uint32_t kDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static constexpr uint32_t kUp[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    if (button < 0 || button > 2) return;
    cursor_ = pt;
    // Done before MouseKeyFlags is read, so a button-down message includes its own button in the
    // flags and a button-up message does not.
    SetAsync(kVk[button], down);
    // Capture takes precedence over the top-level window, for moves as well as for buttons.
    Window* target = capture_ ? capture_ : topLevel_;
    Post(target, down ? kDown[button] : kUp[button], MouseKeyFlags(), MakePointLParam(pt.x, pt.y), true,
         kVk[button]);
}

void WindowSystem::ReportMouseMove(POINT pt) {
    cursor_ = pt;
    Window* target = capture_ ? capture_ : topLevel_;
    if (!target) return;
    {
        // Moves waiting in the queue are merged, as the system does.
        std::lock_guard lock(mutex_);
        // Only the last entry may be merged. Reaching past a click would change where the mouse
        // was before it. The block ends before Post, which takes the same lock.
        if (!queue_.empty()) {
            Entry& last = queue_.back();
            if (last.fromInput && last.msg.message == WM_MOUSEMOVE && last.msg.window == target) {
                last.msg.wParam = MouseKeyFlags();
                last.msg.lParam = MakePointLParam(pt.x, pt.y);
                last.msg.pt = pt;
                return;
            }
        }
    }
    Post(target, WM_MOUSEMOVE, MouseKeyFlags(), MakePointLParam(pt.x, pt.y), true);
}

void WindowSystem::ReportWheel(int delta, POINT pt) {
    // Clamped before narrowing, so an extreme value keeps its direction. A delta of -120 becomes
    // 0xFF88 in the high word of wParam.
    const int16_t d = int16_t(std::clamp(delta, -32768, 32767));
    Post(topLevel_, WM_MOUSEWHEEL, WPARAM(MouseKeyFlags() | (uint32_t(uint16_t(d)) << 16)),
         MakePointLParam(pt.x, pt.y), true);
}

void WindowSystem::ReportFocus(bool gained) {
    // The order Windows uses: the application hears of its activation first and
    // of its deactivation last.
    if (gained) {
        Post(topLevel_, WM_ACTIVATEAPP, 1, 0);
        // A non-zero high word tells OnActivate that the window is minimised; the state is the one
        // last reported, not the one last dispatched.
        Post(topLevel_, WM_ACTIVATE, WA_ACTIVE | (reportedIconic_ ? 0x10000u : 0u), 0);
        Post(topLevel_, WM_SETFOCUS, 0, 0);
    } else {
        Post(topLevel_, WM_ACTIVATE, WA_INACTIVE | (reportedIconic_ ? 0x10000u : 0u), 0);
        Post(topLevel_, WM_ACTIVATEAPP, 0, 0);
        Post(topLevel_, WM_KILLFOCUS, 0, 0);
    }
}

void WindowSystem::ReportMinimized(bool minimized) {
    // Drops repeats, including the echo of a change that ShowWindow made and already announced.
    if (minimized == reportedIconic_) return;
    reportedIconic_ = minimized;
    if (minimized) {
        Post(topLevel_, WM_SIZE, SIZE_MINIMIZED, 0);
    } else {
        Post(topLevel_, WM_SIZE, SIZE_RESTORED, MakePointLParam(kScreenWidth, kScreenHeight));
    }
}

void WindowSystem::ReportMoved(int x, int y) { Post(topLevel_, WM_MOVE, 0, MakePointLParam(x, y)); }

void WindowSystem::ReportClose() { Post(topLevel_, WM_CLOSE, 0, 0); }

void WindowSystem::ReportExposed() {
    // Shows the existing picture again without a paint, and not before a first picture has been
    // presented.
    if (presentedOnce_ && backend_) backend_->Present(image_.data());
}

// ---------------------------------------------------------------- queue

bool WindowSystem::Post(Window* target, uint32_t msg, WPARAM w, LPARAM l, bool fromInput, int specificVk) {
    {
        std::lock_guard lock(mutex_);
        // A window is looked up by address under the lock, so posting to one that has been
        // unregistered fails without touching it. A null target is accepted for messages that are
        // not input.
        if (target && !alive_.count(target)) return false;
        if (!target && fromInput) return false;
        Entry e;
        e.msg.window = target;
        e.msg.message = msg;
        e.msg.wParam = w;
        e.msg.lParam = l;
        e.msg.time = NowMs();
        e.msg.pt = cursor_;
        e.fromInput = fromInput;
        e.specificVk = specificVk;
        queue_.push_back(e);
        // The counter follows the queue under the lock, so that Take and QuitQueued can ask
        // QueueEmpty before locking.
        queued_.fetch_add(1, std::memory_order_release);
    }
    // Only another thread can find the user-interface thread asleep.
    if (backend_ && std::this_thread::get_id() != uiThread_) backend_->Wake();
    return true;
}

void WindowSystem::PostQuit(int code) {
    {
        // Quit is an ordinary entry at the end of the queue: messages posted earlier are handled
        // first. With no window set, Unregister does not remove it.
        std::lock_guard lock(mutex_);
        Entry e;
        e.quit = true;
        e.quitCode = code;
        e.msg.message = WM_QUIT;
        e.msg.wParam = WPARAM(code);
        e.msg.time = NowMs();
        queue_.push_back(e);
        queued_.fetch_add(1, std::memory_order_release);
    }
    if (backend_ && std::this_thread::get_id() != uiThread_) backend_->Wake();
}

bool WindowSystem::Take(Entry* entry) {
    if (QueueEmpty()) return false;
    std::lock_guard lock(mutex_);
    // Asked again under the lock, since the queue may have been emptied after the first test.
    if (queue_.empty()) return false;
    *entry = queue_.front();
    queue_.pop_front();
    queued_.fetch_sub(1, std::memory_order_release);
    return true;
}

bool WindowSystem::QuitQueued() const {
    if (QueueEmpty()) return false;
    std::lock_guard lock(mutex_);
    return std::any_of(queue_.begin(), queue_.end(), [](const Entry& e) { return e.quit; });
}

// Runs when a message is dispatched rather than when it was reported, so KeyState agrees with the
// message being handled while AsyncKeyState may already be ahead.
void WindowSystem::ApplyInputState(const Entry& e) {
    const uint32_t m = e.msg.message;
    const bool down =
        IsKeyDownMessage(m) || m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN;
    const bool up = IsKeyUpMessage(m) || m == WM_LBUTTONUP || m == WM_RBUTTONUP || m == WM_MBUTTONUP;
    if (!down && !up) return;
    const int vk = e.specificVk;
    SetSync(vk, down);
    const int generic = GenericVk(vk);
    // The neutral modifier follows its sides as in ReportKey, but in the synchronous table: it
    // goes up once neither side is held.
    if (generic != vk) {
        auto [left, right] = SidesOf(generic);
        if (down) {
            SetSync(generic, true);
        } else if (!(sync_[left] & 1) && !(sync_[right] & 1)) {
            SetSync(generic, false);
        }
    }
}

void WindowSystem::Dispatch(Entry& entry) {
    // Comes before anything can swallow the message; otherwise a key released during a dialog
    // would stay down in the synchronous state.
    if (entry.fromInput) ApplyInputState(entry);
    MSG& m = entry.msg;
    if (m.message == WM_ACTIVATEAPP && m.window == topLevel_) appActive_ = m.wParam != 0;
    if (!modal_.empty()) {
        // While a modal loop runs the hook is asked first, about every message, and true ends the
        // dispatch.
        if (hook_ && hook_(MSGF_DIALOGBOX, m)) return;
        if (IsInputMessage(m.message) && m.window && !m.window->IsWindowEnabled()) {
            // Input for a disabled window goes to the innermost modal loop. Other messages, such
            // as WM_PAINT or posted commands, still reach their window.
            const auto* onInput = modal_.back().onInput;
            if (onInput && *onInput) (*onInput)(m);
            return;
        }
    } else if (IsInputMessage(m.message) && m.window && !m.window->IsWindowEnabled()) {
        return;
    }
    // The hook or an earlier handler may have destroyed the window, so it is looked up again
    // before the call.
    if (!m.window || !IsAlive(m.window)) return;
    if (m.window->PreTranslateMessage(m)) return;
    m.window->WindowProc(m.message, m.wParam, m.lParam);
}

void WindowSystem::PumpBackend(bool force) {
    if (backend_) backend_->Pump(force);
}

void WindowSystem::WaitForWork(uint32_t timeoutMs) {
    BackendImpl& b = Backend();
    if (presentPending_) {
        // A pending present shortens the wait: if 4 ms of a 10 ms interval had passed, at most 6
        // ms would be slept. An overdue one is shown at once.
        const int32_t since = TimeDiff(NowMs(), lastPresent_);
        const int32_t left = int32_t(kMinPresentIntervalMs) - since;
        if (left <= 0) {
            FlushPresent();
        } else {
            timeoutMs = std::min<uint32_t>(timeoutMs, uint32_t(left));
        }
    }
    // Sleeps only with an empty queue; the backend is pumped in either case, so new input is
    // collected before returning.
    if (QueueEmpty()) b.Wait(timeoutMs);
    b.Pump(true);
    FlushPresentIfDue();
}

// ---------------------------------------------------------------- windows

void WindowSystem::Register(Window* w) {
    std::lock_guard lock(mutex_);
    alive_.insert(w);
}

// Leaves nothing that points to the window: its queued messages, the capture and the top-level
// role all go. DestroyWindow relies on this and registers the object again afterwards.
void WindowSystem::Unregister(Window* w) {
    std::lock_guard lock(mutex_);
    alive_.erase(w);
    size_t removed = 0;
    for (auto it = queue_.begin(); it != queue_.end();) {
        if (it->msg.window == w) {
            it = queue_.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    // Lowered by the number of entries removed, still under the lock, or QueueEmpty would report
    // messages that are no longer there.
    queued_.fetch_sub(removed, std::memory_order_release);
    if (capture_ == w) capture_ = nullptr;
    if (topLevel_ == w) topLevel_ = nullptr;
}

bool WindowSystem::IsAlive(Window* w) {
    std::lock_guard lock(mutex_);
    return alive_.count(w) != 0;
}

// ---------------------------------------------------------------- picture

WindowImage WindowSystem::Image() {
    WindowImage img;
    img.pixels = image_.data();
    return img;
}

void WindowSystem::DrawOverlays() {
    // In list order, so a later overlay covers an earlier one. They are drawn into the window
    // image itself, so what they covered returns only with the next paint.
    for (Overlay* o : overlays_) o->Draw(Image());
}

void WindowSystem::PopOverlay(Overlay* overlay) {
    overlays_.erase(std::remove(overlays_.begin(), overlays_.end(), overlay), overlays_.end());
}

void WindowSystem::RequestPresent() {
    if (!topLevel_ || !topLevel_->HasWindow()) return;
    BackendImpl& b = Backend();
    const uint32_t now = NowMs();
    // Presents at once when the backend sets no limit, for the first picture, or when the interval
    // has passed; otherwise the picture waits as pending. Later requests within the interval share
    // that one present, which shows the newest image.
    if (!b.RateLimitsPresents() || !presentedOnce_ ||
        TimeDiff(now, lastPresent_) >= int32_t(kMinPresentIntervalMs)) {
        b.Present(image_.data());
        lastPresent_ = now;
        presentedOnce_ = true;
        presentPending_ = false;
    } else {
        presentPending_ = true;
    }
}

void WindowSystem::FlushPresent() {
    if (!presentPending_) return;
    // Cleared before the tests, so a picture whose window has gone is dropped rather than tried
    // again on each round.
    presentPending_ = false;
    if (!topLevel_ || !topLevel_->HasWindow() || !backend_) return;
    backend_->Present(image_.data());
    lastPresent_ = NowMs();
    presentedOnce_ = true;
}

void WindowSystem::FlushPresentIfDue() {
    // The signed difference keeps the comparison right when the millisecond clock wraps round.
    if (presentPending_ && TimeDiff(NowMs(), lastPresent_) >= int32_t(kMinPresentIntervalMs)) FlushPresent();
}

// ---------------------------------------------------------------- input state

int16_t WindowSystem::KeyState(int vk) const {
    if (vk <= 0 || vk > 255) return 0;
    const uint8_t s = sync_[vk];
    // Moves the held bit to the sign bit and the toggle to bit 0: 3 becomes 0x8001, which is
    // negative, so callers test for a held key with < 0.
    return int16_t(((s & 1) ? 0x8000u : 0u) | ((s & 2) ? 1u : 0u));
}

int16_t WindowSystem::AsyncKeyState(int vk) {
    if (vk <= 0 || vk > 255) return 0;
    // Reads and clears the "pressed since" bit in one atomic step, so each press is reported to
    // one caller only and one arriving meanwhile is not lost.
    const uint8_t s = async_[vk].fetch_and(uint8_t(~2u));
    return int16_t(((s & 1) ? 0x8000u : 0u) | ((s & 2) ? 1u : 0u));
}

POINT WindowSystem::CursorPos() {
    // With the mouse outside and no capture, no moves are reported, so the backend is asked
    // directly; if it cannot answer, the last known point is used.
    if (!mouseInside_ && !capture_ && backend_) {
        POINT p;
        if (backend_->QueryCursor(&p)) return p;
    }
    return cursor_;
}

void WindowSystem::SetCapture(Window* w) {
    capture_ = w;
    Backend().SetCapture(w != nullptr);
}

// ---------------------------------------------------------------- modal loops

bool WindowSystem::RunModal(Window* owner, const std::function<void(const MSG&)>& onInput,
                            const std::function<bool()>& done, const std::function<bool(const MSG&)>& take) {
    // The former state is kept so that loops can nest: an inner loop on the same owner puts back
    // "disabled", and only the outer one enables the window again.
    const bool wasEnabled = owner ? owner->IsWindowEnabled() : true;
    if (owner) owner->EnableWindow(false);
    // Stores a pointer to the caller's function, which stays valid because the entry is removed
    // before this method returns.
    modal_.push_back(Modal{owner, &onInput});
    bool result = true;
    // Asked before each message, so a condition that is already true ends the loop without taking
    // anything from the queue.
    while (!done()) {
        PumpBackend(false);
        Entry e;
        if (Take(&e)) {
            if (e.quit) {
                // Windows' modal loops hand WM_QUIT on to the loop around them.
                PostQuit(e.quitCode);
                // False tells the caller that the loop ended through quit and not because done()
                // was met.
                result = false;
                break;
            }
            // A message that take accepts skips Dispatch, and with it the hook and the window; its
            // input is still applied so that the key state stays right.
            if (take && take(e.msg)) {
                ApplyInput(e);
                continue;
            }
            Dispatch(e);
            continue;
        }
        FlushPresentIfDue();
        WaitForWork(5 * kIdleWaitMs);
    }
    modal_.pop_back();
    // The owner may have been destroyed while the loop ran, so it is touched only if still
    // registered.
    if (owner && IsAlive(owner)) owner->EnableWindow(wasEnabled);
    return result;
}

// Clears messages, input, capture, overlays, hook and picture, but leaves the backend, the
// registered windows and the top-level window as they are.
void WindowSystem::ResetState() {
    {
        std::lock_guard lock(mutex_);
        queue_.clear();
        queued_.store(0);
    }
    for (auto& a : async_) a.store(0);
    sync_.fill(0);
    cursor_ = POINT{};
    mouseInside_ = true;
    capture_ = nullptr;
    appActive_ = true;
    reportedIconic_ = false;
    presentPending_ = false;
    presentedOnce_ = false;
    overlays_.clear();
    hook_ = nullptr;
    std::fill(image_.begin(), image_.end(), 0u);
}

// ---------------------------------------------------------------- free functions

void PostQuitMessage(int exitCode) { WindowSystem::Get().PostQuit(exitCode); }

bool RunModalLoop(Window* owner, const std::function<void(const MSG&)>& onInput,
                  const std::function<bool()>& done) {
    return WindowSystem::Get().RunModal(owner, onInput, done);
}

void SetMessageFilterHook(MessageFilterHook hook) { WindowSystem::Get().SetHook(std::move(hook)); }
bool HasMessageFilterHook() { return WindowSystem::Get().HasHook(); }

void FlushPresent() { WindowSystem::Get().FlushPresent(); }

// Collects pending backend events into the queue and tells whether a quit is among the messages,
// without running a handler. Long work can call it to notice a quit; the messages stay queued for
// the loop.
bool PumpWithoutDispatch() {
    WindowSystem& ws = WindowSystem::Get();
    // Without a backend there is nothing to pump, and asking through Backend() would create one.
    if (!ws.HasBackend()) return ws.QuitQueued();
    ws.PumpBackend(true);
    return ws.QuitQueued();
}

}  // namespace plat
