// The window object of the game: handler methods called for Windows-numbered
// messages, a thread-safe posted-message queue, an accelerator table and the
// 640x480 window image that painting fills and presenting shows.
//
// The platform shows one top-level window at a time (the game's). Further Window
// objects may exist without Create (message targets such as the command windows);
// they receive posted and sent messages but no input and are never shown.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Types.h"

namespace plat {

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

class Window;

// One queued message. `time` is NowMs() when it was queued; `pt` the cursor
// position (logical coordinates) at that time.
struct MSG {
    Window* window = nullptr;
    uint32_t message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    uint32_t time = 0;
    POINT pt;
};

// lParam of the mouse messages: x in the low 16 bits, y in the high 16, both signed.
constexpr LPARAM MakePointLParam(int32_t x, int32_t y) {
    return LPARAM((uint32_t(uint16_t(int16_t(x))) | (uint32_t(uint16_t(int16_t(y))) << 16)));
}
constexpr POINT PointFromLParam(LPARAM l) {
    return POINT{int16_t(uint16_t(uint32_t(l))), int16_t(uint16_t(uint32_t(l) >> 16))};
}
constexpr uint16_t LoWord(uintptr_t v) { return uint16_t(v); }
constexpr uint16_t HiWord(uintptr_t v) { return uint16_t(v >> 16); }

// Key + modifiers → command id. `flags` is FVIRTKEY plus any of FSHIFT, FCONTROL,
// FALT; an entry matches only when exactly those modifiers are held. The first
// matching entry wins.
struct Accel {
    uint8_t flags = FVIRTKEY;
    uint16_t key = 0;
    uint16_t cmd = 0;
};

// The window image: 640x480 pixels, top row first, each uint32_t 0x00RRGGBB (bytes
// B, G, R, X in memory). Painting writes here; presenting shows it.
struct WindowImage {
    uint32_t* pixels = nullptr;
    int width = kScreenWidth;
    int height = kScreenHeight;
    int stride = kScreenWidth;  // in pixels
};

class Window {
public:
    Window();
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Creates the top-level window, 640x480 client area, titled by a CP932 text, at
    // (x, y) in window mode (ignored in full screen). OnCreate runs inside; false when
    // the backend cannot open a window or OnCreate answers -1 (the window is then
    // destroyed again). The window starts hidden unless `visible`.
    bool Create(std::string_view titleCp932, int x, int y, bool fullScreen, bool visible = true);
    // True between a successful Create and DestroyWindow (MFC's GetSafeHwnd() != 0).
    bool HasWindow() const { return created_; }

    // Sends WM_DESTROY (OnDestroy), closes the window and forgets its pending
    // messages. The application's main window posts WM_QUIT on its way out.
    virtual void DestroyWindow();

    // SW_HIDE, SW_SHOW, SW_SHOWNORMAL, SW_MINIMIZE, SW_SHOWMINIMIZED, SW_RESTORE.
    // Minimising and restoring send WM_SIZE as the system would.
    void ShowWindow(int cmd);
    bool IsWindowVisible() const { return visible_; }
    // As of the last dispatched WM_SIZE (a restore is seen only once it arrived).
    bool IsIconic() const { return iconic_; }
    // Full screen is the desktop's own mode with the picture scaled and letterboxed.
    void SetFullScreen(bool fullScreen);
    bool IsFullScreen() const { return fullScreen_; }
    // Top-left corner of the window in window mode (desktop pixels).
    void MoveTo(int x, int y);
    POINT GetPosition() const;
    void SetWindowText(std::string_view titleCp932);
    const std::string& GetWindowText() const { return titleCp932_; }
    // Brings the window to the front and gives it the keyboard focus.
    void BringWindowToTop();
    void SetFocus();
    // As of the last dispatched WM_ACTIVATE.
    bool IsActiveWindow() const { return active_; }
    // While the window is disabled (a modal message box or dialog is up) its input
    // messages go to the modal UI instead.
    bool IsWindowEnabled() const { return enabled_; }
    void EnableWindow(bool enable) { enabled_ = enable; }

    // Mouse capture: mouse messages keep coming while a button is held outside the
    // window, with points outside 0..639 x 0..479.
    void SetCapture();
    static void ReleaseCapture();
    bool HasCapture() const;

    // Messages. SendMessage calls the handler directly (same thread only).
    // PostMessage may be called from any thread; messages are dispatched in FIFO
    // order on the user-interface thread. False when the window no longer exists.
    LRESULT SendMessage(uint32_t msg, WPARAM w = 0, LPARAM l = 0);
    bool PostMessage(uint32_t msg, WPARAM w = 0, LPARAM l = 0);

    // Painting: calls OnPaint(rect) (the whole window for null), lays the modal UI
    // over it, then presents. Presents are rate-limited; a skipped one is shown by
    // the loop shortly afterwards, so the last picture always reaches the screen.
    void InvalidateAndUpdate(const RECT* rect);
    // Marks a rectangle for the next UpdateWindow (null: all).
    void InvalidateRect(const RECT* rect);
    // Paints the marked rectangle now, if any.
    void UpdateWindow();
    WindowImage Image();

    // The accelerator table consulted by the default PreTranslateMessage.
    void SetAccelerators(std::vector<Accel> table) { accelerators_ = std::move(table); }
    // Turns a key message matching the table into WM_COMMAND (sent to this window);
    // true when it did (the key message is then consumed).
    bool TranslateAccelerator(const MSG& msg);

    // Called by the loop before dispatching each message addressed to this window;
    // true consumes it. The default translates accelerators.
    virtual bool PreTranslateMessage(MSG& msg);
    // Dispatches a message to the handler methods below.
    virtual LRESULT WindowProc(uint32_t msg, WPARAM w, LPARAM l);

    // Handlers (public so that the game's own code may call them as MFC code did). Points are logical client
    // coordinates. `flags` are the MK_ bits.
    virtual int OnCreate() { return 0; }  // -1 fails the creation
    virtual void OnDestroy() {}
    virtual void OnPaint(const RECT& rect) {}  // paint `rect` of Image()
    virtual void OnMove(int x, int y) {}
    virtual void OnSize(uint32_t type, int cx, int cy) {}
    virtual void OnActivate(uint32_t state, bool minimized) {}  // WA_ACTIVE, WA_INACTIVE
    virtual void OnActivateApp(bool active) {}
    virtual void OnSetFocus() {}
    virtual void OnKillFocus() {}
    virtual void OnClose() { DestroyWindow(); }
    // `flags` of the key handlers is the high word of Windows' lParam: bit 14 (0x4000)
    // set for an auto-repeat, bit 13 (0x2000) while Alt is held.
    virtual void OnKeyDown(uint32_t vk, uint32_t repeat, uint32_t flags) {}
    virtual void OnKeyUp(uint32_t vk, uint32_t repeat, uint32_t flags) {}
    virtual void OnSysKeyDown(uint32_t vk, uint32_t repeat, uint32_t flags) {}
    virtual void OnSysKeyUp(uint32_t vk, uint32_t repeat, uint32_t flags) {}
    virtual void OnLButtonDown(uint32_t flags, POINT pt) {}
    virtual void OnLButtonUp(uint32_t flags, POINT pt) {}
    virtual void OnLButtonDblClk(uint32_t flags, POINT pt) { OnLButtonDown(flags, pt); }
    virtual void OnRButtonDown(uint32_t flags, POINT pt) {}
    virtual void OnRButtonUp(uint32_t flags, POINT pt) {}
    virtual void OnRButtonDblClk(uint32_t flags, POINT pt) { OnRButtonDown(flags, pt); }
    virtual void OnMButtonDown(uint32_t flags, POINT pt) {}
    virtual void OnMButtonUp(uint32_t flags, POINT pt) {}
    virtual void OnMButtonDblClk(uint32_t flags, POINT pt) { OnMButtonDown(flags, pt); }
    virtual void OnMouseMove(uint32_t flags, POINT pt) {}
    // delta > 0: turned away from the player; a multiple of WHEEL_DELTA.
    virtual bool OnMouseWheel(uint32_t flags, int16_t delta, POINT pt) { return false; }
    // WM_COMMAND: command id in the low word of w. True when handled.
    virtual bool OnCommand(WPARAM w, LPARAM l) { return false; }
    // Messages numbered WM_USER and above (msg is the whole number, e.g. WM_USER+5),
    // except the platform's own from 0xC000.
    virtual LRESULT OnUser(uint32_t msg, WPARAM w, LPARAM l) { return 0; }
    // Any other message no handler above takes (MM_MCINOTIFY among them).
    virtual LRESULT OnMessage(uint32_t msg, WPARAM w, LPARAM l) { return 0; }
    // A second start of the program asked this one to come forward (WM_PLAT_RAISE).
    // The default restores a minimised window and brings it to the top.
    virtual void OnRaiseRequest();

private:
    friend class WindowSystem;

    bool created_ = false;
    bool visible_ = false;
    bool iconic_ = false;
    bool fullScreen_ = false;
    bool active_ = false;
    bool enabled_ = true;
    int x_ = 0;
    int y_ = 0;
    std::string titleCp932_;
    std::vector<Accel> accelerators_;
    bool dirty_ = false;
    RECT dirtyRect_;
};

}  // namespace plat
