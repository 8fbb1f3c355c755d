// The SDL2 backend: one window with a streaming texture for the 640x480 image,
// scaled with letterbox; events translated into the platform's messages.
#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/App.h"
#include "platform/Clock.h"
#include "platform/Cursor.h"
#include "platform/WindowSystem.h"

namespace plat {
namespace {

// Goes by the key's meaning in the current layout, not its place on the keyboard. Windows key
// codes for letters and digits equal their ASCII capitals and digits, so SDLK_c becomes 'C'. A key
// without a counterpart gives 0, which Handle drops.
int MapKey(const SDL_Keysym& k) {
    const SDL_Keycode c = k.sym;
    if (c >= SDLK_a && c <= SDLK_z) return 'A' + (c - SDLK_a);
    if (c >= SDLK_0 && c <= SDLK_9) return '0' + (c - SDLK_0);
    if (c >= SDLK_F1 && c <= SDLK_F12) return VK_F1 + (c - SDLK_F1);
    // SDL numbers the keypad digits from 1 to 9 with 0 after them, so 0 has its own case below.
    // SDLK_KP_5 gives VK_NUMPAD0 + 1 + 4, which is VK_NUMPAD5.
    if (c >= SDLK_KP_1 && c <= SDLK_KP_9) return VK_NUMPAD0 + 1 + (c - SDLK_KP_1);
    switch (c) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return VK_RETURN;
        case SDLK_ESCAPE: return VK_ESCAPE;
        case SDLK_SPACE: return VK_SPACE;
        case SDLK_TAB: return VK_TAB;
        case SDLK_BACKSPACE: return VK_BACK;
        case SDLK_PAGEUP: return VK_PRIOR;
        case SDLK_PAGEDOWN: return VK_NEXT;
        case SDLK_HOME: return VK_HOME;
        case SDLK_END: return VK_END;
        case SDLK_INSERT: return VK_INSERT;
        case SDLK_DELETE: return VK_DELETE;
        case SDLK_LEFT: return VK_LEFT;
        case SDLK_RIGHT: return VK_RIGHT;
        case SDLK_UP: return VK_UP;
        case SDLK_DOWN: return VK_DOWN;
        // Left and right modifiers are reported by their own codes; the side-neutral ones are not
        // produced here.
        case SDLK_LSHIFT: return VK_LSHIFT;
        case SDLK_RSHIFT: return VK_RSHIFT;
        case SDLK_LCTRL: return VK_LCONTROL;
        case SDLK_RCTRL: return VK_RCONTROL;
        case SDLK_LALT: return VK_LMENU;
        case SDLK_RALT: return VK_RMENU;
        case SDLK_PAUSE: return VK_PAUSE;
        case SDLK_CAPSLOCK: return VK_CAPITAL;
        case SDLK_KP_0: return VK_NUMPAD0;
        case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
        case SDLK_KP_PLUS: return VK_ADD;
        case SDLK_KP_MINUS: return VK_SUBTRACT;
        case SDLK_KP_PERIOD: return VK_DECIMAL;
        case SDLK_KP_DIVIDE: return VK_DIVIDE;
        default: return 0;
    }
}

// Whether the machine has a GPU device node at all: without one an accelerated
// renderer can only be Mesa's software rasteriser.
bool HasGpuDevice() {
    // Tests only that a node exists, not that it may be opened. A device under a name other than
    // these three counts as absent.
    for (const char* node : {"/dev/dri/renderD128", "/dev/dri/card0", "/dev/dri/card1"})
        if (access(node, F_OK) == 0) return true;
    return false;
}

// Whether an OpenGL renderer draws through a software rasteriser (llvmpipe, softpipe,
// swrast): it then costs a large library and many threads for what SDL's own
// software renderer does as fast.
bool IsSoftwareGl(SDL_Renderer* renderer) {
    // Needs the renderer's GL context to be current, as it is right after SDL_CreateRenderer. Six
    // characters are compared so that "opengles" and "opengles2" match along with "opengl"; any
    // other kind of renderer is answered with false.
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    using GetString = const unsigned char* (*)(unsigned);
    // Looked up at run time, so the program needs neither a GL header nor a link to the GL
    // library.
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned kGlRenderer = 0x1F01;
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    // Without a name nothing proves a software rasteriser, so the renderer is kept.
    if (!name) return false;
    const char* text = reinterpret_cast<const char*>(name);
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (std::strstr(text, soft)) return true;
    return false;
}

// The window's renderer where a real GPU draws; a renderer the player names in
// SDL_RENDER_DRIVER is taken as it comes. Null everywhere else: the frame then goes
// straight into SDL's window surface (unaccelerated too), which is what SDL's own
// software renderer would draw into, less the second copy of the frame its
// texture would hold.
SDL_Renderer* CreateAcceleratedRenderer(SDL_Window* window) {
    // SDL_GetHint also sees the environment variable, so a choice made outside the program counts.
    // It skips both the device check and the software check.
    const bool named = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
    if (named || HasGpuDevice()) {
        SDL_Renderer* accelerated = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        if (accelerated && (named || !IsSoftwareGl(accelerated))) return accelerated;
        // A rejected renderer must go before the caller asks for the window surface, because SDL
        // does not allow both on one window.
        if (accelerated) SDL_DestroyRenderer(accelerated);
    }
    // Has to be set before the first SDL_GetWindowSurface, which OpenWindow calls next. Otherwise
    // SDL may back the surface with a texture renderer of its own, the very thing just turned
    // down.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return nullptr;
}

// Drives one SDL window and draws in one of two ways, fixed when it opens: renderer_ with
// texture_, or, when renderer_ is null, the window surface through frame_. Pump drains SDL's queue
// into Handle, which reports to WindowSystem, with mouse positions converted to the logical image.
// Wait sleeps until input, a deadline or Wake. If video could not start, the object still exists
// and its methods do nothing or return defaults.
class SdlBackend final : public BackendImpl {
public:
    // The hints come first because SDL reads some of them while its subsystems start.
    SdlBackend() {
        // Keeps a full-screen window on screen when the focus moves to another window.
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        // Without this SDL would queue SDL_QUIT when the window is destroyed, and Handle would
        // turn that into the end of the run.
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
        // Termination signals are ours (platform/Signals.h); SDL's handler only sets
        // a flag that is seen when events are next pumped.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // On failure videoOk_ stays false: OpenWindow then refuses, Pump returns at once and Wait
        // becomes a short sleep.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            std::fprintf(stderr, "taleloom: no display (%s)\n", SDL_GetError());
            return;
        }
        videoOk_ = true;
        // A missing joystick subsystem only means no joystick.
        joystickOk_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK) == 0;
        // Gives Uint32(-1) when SDL has no event numbers left; Wake checks for that value.
        wakeEvent_ = SDL_RegisterEvents(1);
        // SDL waits for events on these drivers by polling every millisecond: they
        // have no events of their own, so the wait sleeps on our own condition.
        const char* driver = SDL_GetCurrentVideoDriver();
        eventless_ = driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
    }

    ~SdlBackend() override {
        // The game closes its window before the program ends. A window still open
        // here means the program is being ended from inside a call — Xlib ends it
        // when the display goes away — and every video call would now wait for a
        // server that is gone: leave the rest to the system.
        if (window_) return;
        // Cursors and devices belong to their subsystems, so they are released before those are
        // shut down.
        FreeCursors();
        if (controller_) SDL_GameControllerClose(controller_);
        if (joystick_) SDL_JoystickClose(joystick_);
        if (joystickOk_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK);
        if (videoOk_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    // Every failure returns a default-made DesktopMode, so callers get some value in any case.
    DesktopMode Desktop() override {
        DesktopMode m;
        if (!videoOk_) return m;
        // The display the window is on, or the first one while no window is open or SDL cannot
        // tell.
        int index = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
        if (index < 0) index = 0;
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(index, &mode) != 0) return m;
        m.width = mode.w;
        m.height = mode.h;
        // Counts colour bits and not storage: SDL_PIXELFORMAT_RGB888 gives 24 although each pixel
        // takes four bytes.
        m.bitsPerPixel = int(SDL_BITSPERPIXEL(mode.format));
        return m;
    }

    bool OpenWindow(const std::string& titleUtf8, int x, int y, bool fullScreen) override {
        // One window at a time: CloseWindow must come before a second OpenWindow.
        if (!videoOk_ || window_) return false;
        // Hidden until Show. With high DPI allowed, the drawable area can have more pixels than
        // the window has units, which is why drawing and mouse positions each compute their own
        // letterbox.
        Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
        // Keeps the desktop's video mode and scales the image, instead of switching the monitor to
        // 640x480.
        if (fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        window_ = SDL_CreateWindow(titleUtf8.c_str(), x, y, kScreenWidth, kScreenHeight, flags);
        if (!window_) {
            std::fprintf(stderr, "taleloom: cannot open the window (%s)\n", SDL_GetError());
            return false;
        }
        // Text input (and with it the input method) only while an edit field asks.
        SDL_StopTextInput();
        renderer_ = CreateAcceleratedRenderer(window_);
        if (renderer_) {
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                         kScreenWidth, kScreenHeight);
        }
        // Each way of drawing has its own requirement: a texture with a renderer, a window surface
        // without one. Asking for the surface now makes a failure show up at opening and not at
        // the first frame.
        if (renderer_ ? !texture_ : !SDL_GetWindowSurface(window_)) {
            std::fprintf(stderr, "taleloom: cannot draw into the window (%s)\n", SDL_GetError());
            // Also clears a half-built window, since it tests each handle before releasing it.
            CloseWindow();
            return false;
        }
        // Kept for a window that opens in full screen: SetFullScreen(false) puts it back at this
        // place.
        windowX_ = x;
        windowY_ = y;
        return true;
    }

    // Goes from the inside out: texture, renderer, window. The handles are nulled so that a second
    // call does nothing, OpenWindow works again and the destructor can tell that the window is
    // closed. Freeing frame_ leaves the pixels alone, because it only wraps the caller's buffer.
    void CloseWindow() override {
        if (frame_) SDL_FreeSurface(frame_);
        frame_ = nullptr;
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        texture_ = nullptr;
        renderer_ = nullptr;
        window_ = nullptr;
    }

    void SetTitle(const std::string& titleUtf8) override {
        if (window_) SDL_SetWindowTitle(window_, titleUtf8.c_str());
    }

    void SetFullScreen(bool fullScreen) override {
        if (!window_) return;
        if (fullScreen) {
            // Saves the place to come back to. Call this from windowed state; a window already in
            // full screen would save its full-screen position.
            SDL_GetWindowPosition(window_, &windowX_, &windowY_);
            SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
        } else {
            SDL_SetWindowFullscreen(window_, 0);
            // Size and position are set after leaving full screen, so that they apply to the
            // ordinary window.
            SDL_SetWindowSize(window_, kScreenWidth, kScreenHeight);
            SDL_SetWindowPosition(window_, windowX_, windowY_);
        }
        // The output size has changed, so the image has to be presented again with a new
        // letterbox.
        WindowSystem::Get().ReportExposed();
    }

    void Show(bool visible) override {
        if (!window_) return;
        if (visible) {
            SDL_ShowWindow(window_);
        } else {
            SDL_HideWindow(window_);
        }
    }
    void Minimize() override {
        if (window_) SDL_MinimizeWindow(window_);
    }
    void Restore() override {
        if (window_) SDL_RestoreWindow(window_);
    }
    void Raise() override {
        if (window_) SDL_RaiseWindow(window_);
    }
    void SetTextInput(bool on, const RECT& caret) override {
        if (!on) {
            SDL_StopTextInput();
            return;
        }
        SDL_Rect r{caret.left, caret.top, caret.Width(), caret.Height()};
        // The caret rectangle is set before text input starts, so the input method can place its
        // window correctly from the beginning.
        SDL_SetTextInputRect(&r);
        SDL_StartTextInput();
    }
    void Move(int x, int y) override {
        // Remembered even without a window, so Position still answers and a later return from full
        // screen uses the new place.
        windowX_ = x;
        windowY_ = y;
        if (window_) SDL_SetWindowPosition(window_, x, y);
    }
    POINT Position() override {
        POINT p{windowX_, windowY_};
        if (window_) SDL_GetWindowPosition(window_, &p.x, &p.y);
        return p;
    }

    void Present(const uint32_t* pixels) override {
        if (!renderer_) {
            PresentToSurface(pixels);
            return;
        }
        if (!texture_) return;
        // The last argument is the length of a row in bytes: 640 pixels of 4 bytes, 2560.
        SDL_UpdateTexture(texture_, nullptr, pixels, kScreenWidth * 4);
        int ow = 0, oh = 0;
        // Measured in real pixels and asked for on each frame, so a resize or a change of scale
        // needs no handling of its own.
        SDL_GetRendererOutputSize(renderer_, &ow, &oh);
        const Letterbox box = ComputeLetterbox(ow, oh);
        // Whole multiples stay sharp; anything else is smoothed.
        const bool whole = box.width % kScreenWidth == 0 && box.height % kScreenHeight == 0;
        SDL_SetTextureScaleMode(texture_, whole ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        // Clears the whole output first; otherwise the bars beside the image could show leftovers
        // of earlier frames.
        SDL_RenderClear(renderer_);
        const SDL_Rect dst{box.x, box.y, box.width, box.height};
        SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
        SDL_RenderPresent(renderer_);
    }
    bool RateLimitsPresents() const override { return true; }
    // The dummy and offscreen drivers run without showing anything, so with them nobody could see
    // or answer a window.
    bool ShowsWindows() override {
        if (!videoOk_) return false;
        const char* driver = SDL_GetCurrentVideoDriver();
        return driver && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0;
    }

    void Pump(bool force) override {
        if (!videoOk_) return;
        // Placed before the early return, so a cursor animation moves on even when the pump itself
        // is skipped.
        TickCursor(NowMs());
        const Uint32 tick = SDL_GetTicks();
        // Unforced calls pump at most once per millisecond tick, which keeps a tight loop from
        // querying the window system over and over.
        if (!force && tick == lastPump_) return;
        lastPump_ = tick;
        // Gathers events once; the loop below then only takes them from SDL's queue. SDL_PollEvent
        // could gather again on each call and stretch the loop.
        SDL_PumpEvents();
        SDL_Event ev;
        while (SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) Handle(ev);
    }

    // Only sleeps; whatever ends the wait is handled by the next Pump.
    void Wait(uint32_t timeoutMs) override {
        if (!videoOk_) {
            // Nothing can end this sleep early: stay short so posted messages are seen.
            SDL_Delay(std::min(timeoutMs, kIdleWaitMs));
            return;
        }
        // An animated cursor's next frame is a deadline of its own.
        const uint32_t step = CursorStepDueIn(NowMs());
        // With a timeout of 50 and a frame due in 16 ms this waits 16. A frame already due gives 1
        // and not 0, so the loop does not spin, while a timeout of 0 still returns at once.
        const uint32_t wait = std::min(timeoutMs, std::max<uint32_t>(step, 1));
        if (eventless_) {
            std::unique_lock lock(wakeMutex_);
            // woken_ remembers a Wake that came before this wait began, and the predicate filters
            // out spurious wake-ups.
            wakeCv_.wait_for(lock, std::chrono::milliseconds(wait), [this] { return woken_; });
            woken_ = false;
            return;
        }
        // With a null event SDL leaves what it found in the queue, so Pump still gets it.
        SDL_WaitEventTimeout(nullptr, int(wait));
    }

    // Meant for other threads. It uses whichever mechanism Wait is sleeping on: the condition for
    // eventless drivers, a pushed event for all others.
    void Wake() override {
        if (eventless_) {
            {
                std::lock_guard lock(wakeMutex_);
                woken_ = true;
            }
            wakeCv_.notify_one();
            return;
        }
        if (!videoOk_ || wakeEvent_ == Uint32(-1)) return;
        SDL_Event e{};
        e.type = wakeEvent_;
        // Any queued event ends SDL_WaitEventTimeout. This one carries no data and falls into
        // Handle's default case.
        SDL_PushEvent(&e);
    }

    void ShowCursor(const Cursor* cursor, size_t frame) override {
        if (!videoOk_) return;
        if (!cursor) {
            shownCursor_ = nullptr;  // forgotten: the next one is new even at the same address
            return;
        }
        // Cursors are told apart by address. A new one has its pictures built here, while a new
        // frame of the same cursor only selects among those already made.
        if (cursor != shownCursor_) {
            std::vector<SDL_Cursor*> made;
            // SDL has no up-arrow system cursor, so that shape is drawn from its own frames like a
            // custom cursor.
            if (!cursor->IsSystem() || cursor->Shape() == SystemCursor::kUpArrow) {
                // A frame that could not be made stays in the list as null, so an index still
                // equals the frame number.
                for (const CursorFrame& f : cursor->Frames()) made.push_back(MakeColourCursor(f));
            }
            // The old pictures go only once the new cursor is set.
            std::vector<SDL_Cursor*> old = std::move(ownCursors_);
            ownCursors_ = std::move(made);
            shownCursor_ = cursor;
            ApplyCursor(cursor, frame);
            for (SDL_Cursor* c : old)
                if (c) SDL_FreeCursor(c);
            return;
        }
        ApplyCursor(cursor, frame);
    }

    // While captured, moves and releases outside the window still arrive, so a drag does not lose
    // its button-up.
    void SetCapture(bool capture) override {
        if (window_) SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
    }

    void ClipCursor(const RECT* logical) override {
        if (!window_) return;
        if (!logical) {
            SDL_SetWindowMouseRect(window_, nullptr);
            return;
        }
        const Letterbox box = WindowBox();
        const POINT a = box.ToWindow(logical->left, logical->top);
        // The right and bottom edges are exclusive, so the last pixel inside is converted and the
        // 1 is added back below. With a.x at 0 and b.x at 639 the width is 640. The lower limit of
        // 1 keeps an empty rectangle from giving an empty clip.
        const POINT b = box.ToWindow(logical->right - 1, logical->bottom - 1);
        const SDL_Rect r{a.x, a.y, std::max(1, b.x - a.x + 1), std::max(1, b.y - a.y + 1)};
        SDL_SetWindowMouseRect(window_, &r);
    }

    void WarpCursor(int x, int y) override {
        if (!window_) return;
        const POINT p = WindowBox().ToWindow(x, y);
        SDL_WarpMouseInWindow(window_, p.x, p.y);
    }

    bool QueryCursor(POINT* logical) override {
        if (!window_) return false;
        int gx = 0, gy = 0, wx = 0, wy = 0;
        // Reads the pointer on the whole desktop and subtracts the window's origin, so the answer
        // also holds while the pointer is outside and no motion events arrive.
        SDL_GetGlobalMouseState(&gx, &gy);
        SDL_GetWindowPosition(window_, &wx, &wy);
        *logical = WindowBox().ToLogical(gx - wx, gy - wy);
        return true;
    }

    // Bits 0 to 3 are up, down, left and right, and 4 to 11 are eight buttons. Both kinds of
    // device fill the same layout, and with no device open the result is 0.
    uint32_t JoystickBits() override {
        uint32_t bits = 0;
        // About half of an axis's range of 32767. The stick must go past it: 20000 on the x axis
        // counts as right, exactly 16384 does not. Positive y points down.
        constexpr Sint16 kDead = 16384;
        if (controller_) {
            auto button = [&](SDL_GameControllerButton b) {
                return SDL_GameControllerGetButton(controller_, b);
            };
            const Sint16 ax = SDL_GameControllerGetAxis(controller_, SDL_CONTROLLER_AXIS_LEFTX);
            const Sint16 ay = SDL_GameControllerGetAxis(controller_, SDL_CONTROLLER_AXIS_LEFTY);
            if (button(SDL_CONTROLLER_BUTTON_DPAD_UP) || ay < -kDead) bits |= 1u << 0;
            if (button(SDL_CONTROLLER_BUTTON_DPAD_DOWN) || ay > kDead) bits |= 1u << 1;
            if (button(SDL_CONTROLLER_BUTTON_DPAD_LEFT) || ax < -kDead) bits |= 1u << 2;
            if (button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) || ax > kDead) bits |= 1u << 3;
            // The order sets the bit: A is bit 4, B is bit 5 and Start is bit 11. Reordering the
            // table changes what callers see.
            static constexpr SDL_GameControllerButton kButtons[8] = {SDL_CONTROLLER_BUTTON_A,
                                                                     SDL_CONTROLLER_BUTTON_B,
                                                                     SDL_CONTROLLER_BUTTON_X,
                                                                     SDL_CONTROLLER_BUTTON_Y,
                                                                     SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
                                                                     SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
                                                                     SDL_CONTROLLER_BUTTON_BACK,
                                                                     SDL_CONTROLLER_BUTTON_START};
            for (int i = 0; i < 8; ++i)
                if (button(kButtons[i])) bits |= 1u << (4 + i);
        } else if (joystick_) {
            // A missing axis or hat reads as 0, the centre, so a device with few controls gives no
            // stray directions.
            const Sint16 ax = SDL_JoystickNumAxes(joystick_) > 0 ? SDL_JoystickGetAxis(joystick_, 0) : 0;
            const Sint16 ay = SDL_JoystickNumAxes(joystick_) > 1 ? SDL_JoystickGetAxis(joystick_, 1) : 0;
            const Uint8 hat = SDL_JoystickNumHats(joystick_) > 0 ? SDL_JoystickGetHat(joystick_, 0) : 0;
            if ((hat & SDL_HAT_UP) || ay < -kDead) bits |= 1u << 0;
            if ((hat & SDL_HAT_DOWN) || ay > kDead) bits |= 1u << 1;
            if ((hat & SDL_HAT_LEFT) || ax < -kDead) bits |= 1u << 2;
            if ((hat & SDL_HAT_RIGHT) || ax > kDead) bits |= 1u << 3;
            // Buttons after the eighth are ignored. SDL returns a negative count on error, and the
            // loop then does not run.
            const int n = std::min(8, SDL_JoystickNumButtons(joystick_));
            for (int i = 0; i < n; ++i)
                if (SDL_JoystickGetButton(joystick_, i)) bits |= 1u << (4 + i);
        }
        return bits;
    }
    bool HasJoystick() override { return controller_ || joystick_; }

    // An empty result means that no answer exists yet, as with the headless backend's interactive
    // boxes; nothing is recorded here.
    std::optional<int> AnswerMessageBox(std::string_view, std::string_view, unsigned) override {
        return std::nullopt;
    }

private:
    // The frame into the window surface, letterboxed as the renderer would: whole
    // multiples sharp, anything else smoothed, the bars black.
    void PresentToSurface(const uint32_t* pixels) {
        if (!window_ || !pixels) return;
        // Fetched on each frame because SDL invalidates the old surface when the window changes
        // size.
        SDL_Surface* target = SDL_GetWindowSurface(window_);
        if (!target) return;
        // The wrapper copies no pixels, so it can be kept as long as the caller presents from the
        // same address; new contents are read at the blit. A different buffer needs a new wrapper.
        if (!frame_ || frame_->pixels != pixels) {
            if (frame_) SDL_FreeSurface(frame_);
            // This format has no alpha, so the top byte of each pixel is ignored.
            frame_ =
                SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), kScreenWidth, kScreenHeight,
                                                   32, kScreenWidth * 4, SDL_PIXELFORMAT_RGB888);
            if (!frame_) return;
            SDL_SetSurfaceBlendMode(frame_, SDL_BLENDMODE_NONE);
        }
        const Letterbox box = ComputeLetterbox(target->w, target->h);
        SDL_Rect dst{box.x, box.y, box.width, box.height};
        // At the image's own size a plain copy is enough, and bars are needed only when the target
        // is larger than the image.
        if (box.width == kScreenWidth && box.height == kScreenHeight) {
            if (target->w != kScreenWidth || target->h != kScreenHeight) FillBars(target, dst);
            SDL_BlitSurface(frame_, nullptr, target, &dst);
        } else {
            // Must come before the blit, since SDL may write the clipped rectangle back into dst.
            FillBars(target, dst);
            const bool whole = box.width % kScreenWidth == 0 && box.height % kScreenHeight == 0;
            const bool sameFormat = target->format->format == frame_->format->format;
            // The smooth stretch needs matching pixel formats, so it is tried last in the
            // condition. A whole multiple, a different format or a failed stretch ends in
            // SDL_BlitScaled, which does not smooth.
            if (whole || !sameFormat || SDL_SoftStretchLinear(frame_, nullptr, target, &dst) != 0)
                SDL_BlitScaled(frame_, nullptr, target, &dst);
        }
        SDL_UpdateWindowSurface(window_);
    }
    // Black around the picture's rectangle.
    static void FillBars(SDL_Surface* target, const SDL_Rect& picture) {
        const Uint32 black = SDL_MapRGB(target->format, 0, 0, 0);
        // Top, bottom, left and right. For a 1440x1080 picture at x 240 on a 1920x1080 target, the
        // first two have no height and are skipped, and the side bars are 240 wide each: 1920 -
        // 240 - 1440.
        const SDL_Rect bars[4] = {
            {0, 0, target->w, picture.y},
            {0, picture.y + picture.h, target->w, target->h - picture.y - picture.h},
            {0, picture.y, picture.x, picture.h},
            {picture.x + picture.w, picture.y, target->w - picture.x - picture.w, picture.h},
        };
        for (const SDL_Rect& bar : bars)
            if (bar.w > 0 && bar.h > 0) SDL_FillRect(target, &bar, black);
    }

    // Uses window units, as SDL's mouse positions do, and not the pixels Present works in. Mixing
    // the two would shift clicks on a high-DPI display.
    Letterbox WindowBox() const {
        int w = kScreenWidth, h = kScreenHeight;
        if (window_) SDL_GetWindowSize(window_, &w, &h);
        return ComputeLetterbox(w, h);
    }

    void OpenJoystick(int index) {
        // The first device wins. Others are ignored while it is open, and are not picked up when
        // it goes until SDL reports a device as added.
        if (controller_ || joystick_) return;
        if (SDL_IsGameController(index)) {
            controller_ = SDL_GameControllerOpen(index);
        } else {
            joystick_ = SDL_JoystickOpen(index);
        }
    }

    // Takes an instance id, which stays with a device while it is connected. OpenJoystick takes a
    // device index instead, because SDL's added events carry one and its removed events carry the
    // other.
    void CloseJoystick(SDL_JoystickID id) {
        if (controller_ && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller_)) == id) {
            SDL_GameControllerClose(controller_);
            controller_ = nullptr;
        }
        if (joystick_ && SDL_JoystickInstanceID(joystick_) == id) {
            SDL_JoystickClose(joystick_);
            joystick_ = nullptr;
        }
    }

    // Turns one SDL event into a WindowSystem report. Positions go through WindowBox, so receivers
    // deal only in logical coordinates.
    void Handle(const SDL_Event& ev) {
        WindowSystem& ws = WindowSystem::Get();
        switch (ev.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                const int vk = MapKey(ev.key.keysym);
                if (vk) ws.ReportKey(vk, ev.type == SDL_KEYDOWN, ev.key.repeat != 0);
                break;
            }
            case SDL_MOUSEMOTION: ws.ReportMouseMove(WindowBox().ToLogical(ev.motion.x, ev.motion.y)); break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                // Extra mouse buttons keep -1 and are not reported.
                int button = -1;
                if (ev.button.button == SDL_BUTTON_LEFT) button = 0;
                if (ev.button.button == SDL_BUTTON_RIGHT) button = 1;
                if (ev.button.button == SDL_BUTTON_MIDDLE) button = 2;
                if (button >= 0)
                    ws.ReportButton(button, ev.type == SDL_MOUSEBUTTONDOWN,
                                    WindowBox().ToLogical(ev.button.x, ev.button.y));
                break;
            }
            case SDL_MOUSEWHEEL: {
                int steps = ev.wheel.y;
                // A flipped wheel delivers its steps with the sign reversed, so it is turned back
                // here.
                if (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
                // A purely horizontal scroll has no vertical steps and is dropped.
                if (steps == 0) break;
                int mx = 0, my = 0;
                SDL_GetMouseState(&mx, &my);
                // Two steps away from the player give 2 * WHEEL_DELTA, which is 240.
                ws.ReportWheel(steps * WHEEL_DELTA, WindowBox().ToLogical(mx, my));
                break;
            }
            case SDL_TEXTINPUT: ws.ReportText(ev.text.text); break;
            case SDL_TEXTEDITING: ws.ReportComposition(ev.edit.text, ev.edit.start); break;
            case SDL_WINDOWEVENT: HandleWindowEvent(ev.window); break;
            case SDL_QUIT:
                // A termination signal or the session ending (the close button comes
                // as a window event): end the run without a question, so the settings
                // and the save file are still written at exit; a question nobody may
                // be there to answer would make the program impossible to stop.
                PostQuitMessage(0);
                break;
            case SDL_CONTROLLERDEVICEADDED: OpenJoystick(ev.cdevice.which); break;
            case SDL_JOYDEVICEADDED:
                // SDL announces a game controller as a joystick too. Skipping it here leaves it to
                // the controller event, so it is not opened with raw button numbers.
                if (!SDL_IsGameController(ev.jdevice.which)) OpenJoystick(ev.jdevice.which);
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
            // One controller can bring both events, and the second finds nothing left to close.
            // Both event types hold the id in the same place, so one field serves for both.
            case SDL_JOYDEVICEREMOVED: CloseJoystick(ev.jdevice.which); break;
            default: break;  // our wake-up events and everything else
        }
    }

    void HandleWindowEvent(const SDL_WindowEvent& we) {
        WindowSystem& ws = WindowSystem::Get();
        switch (we.event) {
            case SDL_WINDOWEVENT_FOCUS_GAINED: ws.ReportFocus(true); break;
            case SDL_WINDOWEVENT_FOCUS_LOST: ws.ReportFocus(false); break;
            case SDL_WINDOWEVENT_MINIMIZED: ws.ReportMinimized(true); break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED:
                ws.ReportMinimized(false);
                ws.ReportExposed();
                break;
            case SDL_WINDOWEVENT_MOVED:
                // Full-screen moves are not reported, so they cannot pass for a place the player
                // chose. The desktop full-screen flag includes this bit, so the one test covers
                // both kinds.
                if (!(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN))
                    ws.ReportMoved(we.data1, we.data2);
                break;
            case SDL_WINDOWEVENT_EXPOSED:
            // A new size needs a new letterbox, so it is treated like damage to the window and the
            // image is drawn again.
            case SDL_WINDOWEVENT_SIZE_CHANGED: ws.ReportExposed(); break;
            case SDL_WINDOWEVENT_ENTER:
                ws.ReportMouseInside(true);
                // Another program may have changed the pointer while it was away.
                if (activeSdlCursor_) SDL_SetCursor(activeSdlCursor_);
                break;
            case SDL_WINDOWEVENT_LEAVE: ws.ReportMouseInside(false); break;
            case SDL_WINDOWEVENT_CLOSE: ws.ReportClose(); break;
            default: break;
        }
    }

    static SDL_Cursor* MakeColourCursor(const CursorFrame& f) {
        // Refuses a frame whose pixel list is too short, since SDL would read past its end: a
        // 32x32 picture needs at least 1024 values.
        if (f.width <= 0 || f.height <= 0 || f.argb.size() < size_t(f.width) * size_t(f.height))
            return nullptr;
        SDL_Surface* surface =
            SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(f.argb.data()), f.width, f.height, 32,
                                               f.width * 4, SDL_PIXELFORMAT_ARGB8888);
        if (!surface) return nullptr;
        SDL_Cursor* c = SDL_CreateColorCursor(surface, f.hotX, f.hotY);
        // The surface only wraps the frame's pixels, and SDL has made its own cursor image by now,
        // so it can be freed whether or not that worked.
        SDL_FreeSurface(surface);
        return c;
    }

    // Creates each system cursor on first use and keeps it until FreeCursors, so switching back
    // and forth costs nothing. The table is indexed by the SystemCursor value and must stay in
    // that enum's order.
    SDL_Cursor* SystemSdlCursor(SystemCursor shape) {
        static constexpr SDL_SystemCursor kIds[] = {
            SDL_SYSTEM_CURSOR_ARROW,     SDL_SYSTEM_CURSOR_IBEAM,  SDL_SYSTEM_CURSOR_WAIT,
            SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_ARROW,  SDL_SYSTEM_CURSOR_SIZENWSE,
            SDL_SYSTEM_CURSOR_SIZENESW,  SDL_SYSTEM_CURSOR_SIZEWE, SDL_SYSTEM_CURSOR_SIZENS,
            SDL_SYSTEM_CURSOR_SIZEALL,   SDL_SYSTEM_CURSOR_NO,     SDL_SYSTEM_CURSOR_WAITARROW,
        };
        const size_t i = size_t(shape);
        // Twelve slots, the same number as the table, so this one check covers both lookups.
        if (i >= systemCursors_.size()) return nullptr;
        if (!systemCursors_[i]) systemCursors_[i] = SDL_CreateSystemCursor(kIds[i]);
        return systemCursors_[i];
    }

    // The cursor's own pictures take precedence, and a system shape is used only when there are
    // none. A frame number past the end falls back to picture 0.
    void ApplyCursor(const Cursor* cursor, size_t frame) {
        SDL_Cursor* c = nullptr;
        if (!ownCursors_.empty())
            c = ownCursors_[frame < ownCursors_.size() ? frame : 0];
        else if (cursor->IsSystem())
            c = SystemSdlCursor(cursor->Shape());
        // With nothing usable, the pointer stays as it was.
        if (!c) return;
        activeSdlCursor_ = c;
        SDL_SetCursor(c);
    }

    void FreeCursors() {
        for (SDL_Cursor* c : ownCursors_)
            if (c) SDL_FreeCursor(c);
        // Taken by reference so that each slot is nulled, and SystemSdlCursor would create the
        // shape again if asked.
        for (SDL_Cursor*& c : systemCursors_)
            if (c) SDL_FreeCursor(c), c = nullptr;
        ownCursors_.clear();
        activeSdlCursor_ = nullptr;
        shownCursor_ = nullptr;
    }

    // Kept only to recognise the same cursor by its address; not owned.
    const Cursor* shownCursor_ = nullptr;
    // Owned: one entry per frame of the shown cursor, empty for a system shape that SDL supplies.
    std::vector<SDL_Cursor*> ownCursors_;
    std::array<SDL_Cursor*, 12> systemCursors_{};
    // Points into one of the two lists above and is set again when the pointer re-enters the
    // window.
    SDL_Cursor* activeSdlCursor_ = nullptr;
    bool videoOk_ = false;
    bool joystickOk_ = false;
    Uint32 wakeEvent_ = Uint32(-1);
    // A driver without events of its own: Wait sleeps on wakeCv_ until Wake.
    bool eventless_ = false;
    std::mutex wakeMutex_;
    std::condition_variable wakeCv_;
    // Guarded by wakeMutex_, set by Wake and cleared by Wait.
    bool woken_ = false;
    // The SDL tick of the last real pump, compared in Pump to skip repeats within the same
    // millisecond.
    Uint32 lastPump_ = 0;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    SDL_Surface* frame_ = nullptr;  // the window image as seen by the surface blits
    // At most one of these two is open at a time; OpenJoystick sees to that.
    SDL_GameController* controller_ = nullptr;
    SDL_Joystick* joystick_ = nullptr;
    // The last known windowed position, used to leave full screen and to answer Position when no
    // window is open.
    int windowX_ = 0;
    int windowY_ = 0;
};

}  // namespace

std::unique_ptr<BackendImpl> MakeSdlBackend() { return std::make_unique<SdlBackend>(); }

}  // namespace plat
