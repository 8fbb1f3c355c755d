/*
 * Gives a window its life cycle, its painting and its message dispatch on top of the shared
 * WindowSystem, which owns the backend, the queue and the image. Create opens the backend window
 * and then runs OnCreate through WindowProc; DestroyWindow runs OnDestroy first and closes
 * afterwards. Posted messages wait in the WindowSystem queue, while sent ones go straight into
 * WindowProc, which unpacks the parameters, updates the remembered state and calls the handler.
 * Painting gathers one dirty rectangle until UpdateWindow paints it, draws the overlays over it
 * and asks for a present.
 */
#include "platform/Window.h"

#include <algorithm>

#include "platform/Input.h"
#include "platform/TextCodec.h"
#include "platform/WindowSystem.h"

namespace plat {
namespace {

RECT FullScreenRect() { return RECT{0, 0, kScreenWidth, kScreenHeight}; }

// A rectangle wholly outside the screen comes out with reversed edges (left 700 stays 700 while
// right becomes 640), which the caller finds with IsEmpty.
RECT ClipToScreen(const RECT& r) {
    RECT c;
    c.left = std::max(r.left, 0);
    c.top = std::max(r.top, 0);
    c.right = std::min(r.right, kScreenWidth);
    c.bottom = std::min(r.bottom, kScreenHeight);
    return c;
}

// The bounding box of both: {10, 10, 20, 20} and {100, 50, 120, 60} give {10, 10, 120, 60}, so
// ground between them is repainted too. Neither may be empty, or its edges would stretch the
// result.
RECT Union(const RECT& a, const RECT& b) {
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

}  // namespace

// Registered from construction, not from Create, so that a window that is never shown can still
// receive posted messages.
Window::Window() { WindowSystem::Get().Register(this); }

Window::~Window() {
    // The derived part is already gone here, so WM_DESTROY reaches the base OnDestroy. A class
    // that needs its own OnDestroy must have DestroyWindow called before its destructor ends.
    if (created_) Window::DestroyWindow();
    WindowSystem::Get().Unregister(this);
}

bool Window::Create(std::string_view titleCp932, int x, int y, bool fullScreen, bool visible) {
    WindowSystem& ws = WindowSystem::Get();
    // Refuses a second Create on the same object and a second top-level window while another one
    // is open.
    if (created_ || (ws.TopLevel() && ws.TopLevel() != this && ws.TopLevel()->HasWindow())) return false;
    titleCp932_ = std::string(titleCp932);
    BackendImpl& backend = ws.Backend();
    if (!backend.OpenWindow(Cp932ToUtf8(titleCp932_), x, y, fullScreen)) return false;
    ws.Register(this);
    ws.SetTopLevel(this);
    // Set before WM_CREATE, so that OnCreate already works on an open window and may move it,
    // paint it or change its title.
    created_ = true;
    fullScreen_ = fullScreen;
    iconic_ = false;
    ws.reportedIconic_ = false;
    x_ = x;
    y_ = y;
    if (WindowProc(WM_CREATE, 0, 0) == -1) {
        Window::DestroyWindow();
        return false;
    }
    // OnCreate may itself have destroyed the window, so created_ is tested again here and is also
    // the answer.
    if (visible && created_) ShowWindow(SW_SHOW);
    return created_;
}

void Window::DestroyWindow() {
    if (!created_) return;
    WindowSystem& ws = WindowSystem::Get();
    // Sent while the window still exists, so OnDestroy can use it. The close comes afterwards.
    SendMessage(WM_DESTROY);
    if (ws.Capture() == this) ws.SetCapture(nullptr);
    ws.Backend().CloseWindow();
    created_ = false;
    visible_ = false;
    // Forget the pending messages, then take new ones again (the object lives on).
    ws.Unregister(this);
    ws.Register(this);
    App* app = ws.CurrentApp();
    // Quit is posted after the pending messages were removed, and it carries no window, so it
    // stays in the queue.
    if (app && app->GetMainWindow() == this) {
        app->SetMainWindow(nullptr);
        PostQuitMessage(0);
    }
}

void Window::ShowWindow(int cmd) {
    if (!created_) return;
    WindowSystem& ws = WindowSystem::Get();
    BackendImpl& b = ws.Backend();
    switch (cmd) {
        case SW_HIDE:
            b.Show(false);
            visible_ = false;
            break;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
            if (!visible_) {
                b.Show(true);
                visible_ = true;
            }
            if (!iconic_) {
                b.Minimize();
                // Recording the state here makes a later backend report of the same change a
                // repeat, which ReportMinimized ignores; otherwise WM_SIZE would come twice.
                // iconic_ itself changes when WindowProc handles the message.
                ws.reportedIconic_ = true;
                SendMessage(WM_SIZE, SIZE_MINIMIZED, 0);
            }
            break;
        case SW_RESTORE:
        case SW_SHOWNORMAL:
            if (!visible_) {
                b.Show(true);
                visible_ = true;
            }
            if (iconic_) {
                b.Restore();
                ws.reportedIconic_ = false;
                SendMessage(WM_SIZE, SIZE_RESTORED, MakePointLParam(kScreenWidth, kScreenHeight));
            }
            break;
        default:  // SW_SHOW and the rest
            if (!visible_) {
                b.Show(true);
                visible_ = true;
            }
            break;
    }
}

void Window::SetFullScreen(bool fullScreen) {
    // Before Create this only stores the flag, and Create then replaces it with its own argument.
    if (created_ && fullScreen != fullScreen_) WindowSystem::Get().Backend().SetFullScreen(fullScreen);
    fullScreen_ = fullScreen;
}

void Window::MoveTo(int x, int y) {
    x_ = x;
    y_ = y;
    // In full screen the position is just remembered; x_ and y_ are what GetPosition answers
    // there.
    if (created_ && !fullScreen_) WindowSystem::Get().Backend().Move(x, y);
}

POINT Window::GetPosition() const {
    if (created_ && !fullScreen_) return WindowSystem::Get().Backend().Position();
    return POINT{x_, y_};
}

void Window::SetWindowText(std::string_view titleCp932) {
    titleCp932_ = std::string(titleCp932);
    // The CP932 text is kept as the master copy for GetWindowText; the backend receives UTF-8.
    if (created_) WindowSystem::Get().Backend().SetTitle(Cp932ToUtf8(titleCp932_));
}

void Window::BringWindowToTop() {
    if (created_) WindowSystem::Get().Backend().Raise();
}

void Window::SetFocus() {
    if (created_) WindowSystem::Get().Backend().Raise();
}

void Window::SetCapture() { WindowSystem::Get().SetCapture(this); }
void Window::ReleaseCapture() { WindowSystem::Get().SetCapture(nullptr); }
bool Window::HasCapture() const { return WindowSystem::Get().Capture() == this; }

LRESULT Window::SendMessage(uint32_t msg, WPARAM w, LPARAM l) { return WindowProc(msg, w, l); }

bool Window::PostMessage(uint32_t msg, WPARAM w, LPARAM l) {
    return WindowSystem::Get().Post(this, msg, w, l);
}

void Window::InvalidateAndUpdate(const RECT* rect) {
    InvalidateRect(rect);
    UpdateWindow();
}

void Window::InvalidateRect(const RECT* rect) {
    RECT r = ClipToScreen(rect ? *rect : FullScreenRect());
    if (r.IsEmpty()) return;
    // Marks add up until the next UpdateWindow, so several small changes cost one paint.
    dirtyRect_ = dirty_ ? Union(dirtyRect_, r) : r;
    dirty_ = true;
}

void Window::UpdateWindow() {
    if (!dirty_) return;
    // Cleared, and the rectangle copied, before painting, so an InvalidateRect made inside OnPaint
    // is kept for the next update instead of being lost.
    dirty_ = false;
    RECT r = dirtyRect_;
    if (!created_) return;
    // The pointer is to a local copy and is valid only during this call, which is why WM_PAINT is
    // sent here and not posted.
    WindowProc(WM_PAINT, 0, reinterpret_cast<LPARAM>(&r));
    WindowSystem& ws = WindowSystem::Get();
    ws.DrawOverlays();
    ws.RequestPresent();
}

WindowImage Window::Image() { return WindowSystem::Get().Image(); }

bool Window::TranslateAccelerator(const MSG& msg) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
    // A negative state means the key is held. Dispatch updates this state before
    // PreTranslateMessage, so the modifiers are those at the time of this key message, not of the
    // moment it is handled.
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool alt = GetKeyState(VK_MENU) < 0;
    for (const Accel& a : accelerators_) {
        if (!(a.flags & FVIRTKEY) || a.key != msg.wParam) continue;
        // Modifiers must match exactly: an entry for Ctrl+S does not fire while Shift is held too.
        if (bool(a.flags & FSHIFT) != shift || bool(a.flags & FCONTROL) != ctrl ||
            bool(a.flags & FALT) != alt)
            continue;
        // The 1 in the high word marks a command that came from an accelerator; command 0x0102 is
        // sent as 0x10102, so OnCommand must take the low word for the id.
        SendMessage(WM_COMMAND, WPARAM(a.cmd) | (WPARAM(1) << 16), 0);
        return true;
    }
    return false;
}

bool Window::PreTranslateMessage(MSG& msg) { return TranslateAccelerator(msg); }

void Window::OnRaiseRequest() {
    if (!created_) return;
    if (iconic_) ShowWindow(SW_RESTORE);
    BringWindowToTop();
}

// State such as iconic_ and active_ is updated before the handler runs, so the handler already
// sees the new value. An override should pass on what it does not handle, or that state goes
// stale.
LRESULT Window::WindowProc(uint32_t msg, WPARAM w, LPARAM l) {
    const POINT pt = PointFromLParam(l);
    switch (msg) {
        case WM_CREATE: return OnCreate();
        case WM_DESTROY: OnDestroy(); return 0;
        case WM_PAINT: {
            // Without a rectangle in lParam the whole screen is painted.
            const RECT r = l ? *reinterpret_cast<const RECT*>(l) : FullScreenRect();
            OnPaint(r);
            return 0;
        }
        case WM_MOVE:
            // A move reported in full screen must not overwrite the remembered window-mode
            // position.
            if (!fullScreen_) {
                x_ = pt.x;
                y_ = pt.y;
            }
            OnMove(pt.x, pt.y);
            return 0;
        case WM_SIZE:
            iconic_ = w == SIZE_MINIMIZED;
            OnSize(uint32_t(w), LoWord(uintptr_t(l)), HiWord(uintptr_t(l)));
            return 0;
        case WM_ACTIVATE:
            active_ = LoWord(w) != WA_INACTIVE;
            OnActivate(LoWord(w), HiWord(w) != 0);
            return 0;
        case WM_ACTIVATEAPP: OnActivateApp(w != 0); return 0;
        case WM_SETFOCUS: OnSetFocus(); return 0;
        case WM_KILLFOCUS: OnKillFocus(); return 0;
        case WM_CLOSE: OnClose(); return 0;
        case WM_KEYDOWN: OnKeyDown(uint32_t(w), LoWord(uintptr_t(l)), HiWord(uintptr_t(l))); return 0;
        case WM_KEYUP: OnKeyUp(uint32_t(w), LoWord(uintptr_t(l)), HiWord(uintptr_t(l))); return 0;
        case WM_SYSKEYDOWN: OnSysKeyDown(uint32_t(w), LoWord(uintptr_t(l)), HiWord(uintptr_t(l))); return 0;
        case WM_SYSKEYUP: OnSysKeyUp(uint32_t(w), LoWord(uintptr_t(l)), HiWord(uintptr_t(l))); return 0;
        case WM_LBUTTONDOWN: OnLButtonDown(uint32_t(w), pt); return 0;
        case WM_LBUTTONUP: OnLButtonUp(uint32_t(w), pt); return 0;
        case WM_LBUTTONDBLCLK: OnLButtonDblClk(uint32_t(w), pt); return 0;
        case WM_RBUTTONDOWN: OnRButtonDown(uint32_t(w), pt); return 0;
        case WM_RBUTTONUP: OnRButtonUp(uint32_t(w), pt); return 0;
        case WM_RBUTTONDBLCLK: OnRButtonDblClk(uint32_t(w), pt); return 0;
        case WM_MBUTTONDOWN: OnMButtonDown(uint32_t(w), pt); return 0;
        case WM_MBUTTONUP: OnMButtonUp(uint32_t(w), pt); return 0;
        case WM_MBUTTONDBLCLK: OnMButtonDblClk(uint32_t(w), pt); return 0;
        case WM_MOUSEMOVE: OnMouseMove(uint32_t(w), pt); return 0;
        // The distance is the signed high word: 0xFF88 becomes -120.
        case WM_MOUSEWHEEL: return OnMouseWheel(LoWord(w), int16_t(HiWord(w)), pt) ? 1 : 0;
        case WM_COMMAND: return OnCommand(w, l) ? 1 : 0;
        case WM_PLAT_RAISE: OnRaiseRequest(); return 0;
        default:
            if (msg >= WM_USER && msg < 0xC000) return OnUser(msg, w, l);
            return OnMessage(msg, w, l);
    }
}

}  // namespace plat
