// The base of every interactive layer drawn over the game picture: the in-game
// system screens and the message windows' button panels. It owns what they all
// share: 32 image planes, a 640x480 hit mask of button numbers, the keyboard
// navigation table, hover / focus / pressed bookkeeping with gated mouse and key
// handlers, 32 sprite movers, pre-composed button looks, one dirty rectangle
// repainted in one piece, the system sounds, and the life-cycle state driven by
// Update once per game-loop tick.
//
// The virtual operations keep one order for the whole family of screens; a
// derived screen overrides them in place and adds new ones only after the last.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/Types.h"
#include "sound/SoundChannels.h"

class CSurface;
class CSysScreenHost;
struct SaveSlotTime;

// Copy a rectangle of a source plane to a destination point.
struct ScreenCell {
    int32_t mode = 0;  // 0 opaque, 1 transparent
    int32_t dx = 0;
    int32_t dy = 0;
    int32_t sx = 0;
    int32_t sy = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t srcPlane = 0;
};

// One button's four looks (normal, hover, pressed, fourth), each composed once
// from a base plane and a face plane into a strip plane, so that drawing a look is
// one rectangle copy.
struct ButtonImages {
    struct StateImage {
        int32_t basePlane = 0;
        int32_t facePlane = 0;
        int32_t cell = -1;  // -1: this look is not composed
        int32_t set = 0;
    };
    std::array<ScreenCell, 4> cells{};
    std::array<StateImage, 4> images{};
};

// One running slide of a plane rectangle across the snapshot.
struct ScreenMover {
    int32_t srcPlane = 0;
    plat::RECT srcRect{};
    int32_t width = 0, height = 0;
    int32_t deltaX = 0, deltaY = 0;
    plat::POINT from{}, to{}, current{};
    uint32_t duration = 0;
    uint32_t startTime = 0;
    std::unique_ptr<CSurface> background;
    uint8_t active = 0;
};

class CSysScreen {
public:
    static constexpr int kPlaneCount = 32;
    static constexpr int kStringCount = 32;
    static constexpr int kNavCount = 64;
    static constexpr int kMoverCount = 32;
    static constexpr int kSysChannelCount = 6;
    static constexpr int kFirstSysChannel = sound_channel::kFirstSystem;
    static constexpr int32_t kWidth = plat::kScreenWidth;
    static constexpr int32_t kHeight = plat::kScreenHeight;
    static constexpr int32_t kNoButton = 255;

    enum State : int32_t { kIdle = 0, kOpening = 2, kRunning = 3, kWaiting = 4, kClosing = 5 };
    enum PlaneKind : int32_t {
        kPlaneOwned = -1,
        kPlaneSnapshot = 0,
        kPlaneThumbnails = 1,
        kPlaneCapture = 2,
        kPlaneFrameImage = 3,
        kPlaneVramSlot0 = 4,
        kPlaneVramSlot7 = 11,
        kPlaneAttached = 13,
    };

    struct NavEntry {
        uint8_t up = 0, down = 0, left = 0, right = 0;
        uint8_t altUp = 0, altDown = 0, altLeft = 0, altRight = 0;
        uint8_t valid = 0;
    };
    struct Plane {
        CSurface* surface = nullptr;
        int32_t kind = kPlaneOwned;
    };

    // The host is never null; it outlives the screen.
    explicit CSysScreen(CSysScreenHost* host);
    CSysScreen(const CSysScreen&) = delete;
    CSysScreen& operator=(const CSysScreen&) = delete;

    // ---- virtual operations, in their fixed order ----
    virtual ~CSysScreen();
    virtual void Reset();
    virtual void OpenWithArg(int arg);
    virtual bool Open();
    virtual bool Update(uint32_t now, plat::POINT point);
    virtual bool OnGameLoaded();
    virtual void OnOpening();
    virtual void OnRunning();
    virtual void OnWaiting();
    virtual void OnClosing();
    virtual bool FlushDirty();
    // Back on top after a screen above it closed: the button under the pointer lit, the
    // one clicked last unlit, and the screen runs again.
    void ResumeUnderPointer();
    virtual void Activate(plat::POINT point);
    virtual int HitTest(plat::POINT point);
    virtual void MoveFocus(uint32_t vk);
    // Before a key moves the focus: both buttons are drawn plain, and a button under
    // the pointer becomes the focus the key moves from.
    void HoverBecomesFocus();
    virtual int FilterButton(int button);
    virtual void OnLButtonDown(uint32_t flags, plat::POINT point);
    virtual void OnLButtonUp(uint32_t flags, plat::POINT point);
    virtual void OnRButtonDown(uint32_t flags, plat::POINT point);
    virtual void OnRButtonUp(uint32_t flags, plat::POINT point);
    virtual void OnMButtonDown(uint32_t flags, plat::POINT point);
    virtual void OnMButtonUp(uint32_t flags, plat::POINT point);
    virtual void OnMouseMove(uint32_t flags, plat::POINT point);
    virtual void OnMouseWheel(uint32_t flags, int32_t delta, plat::POINT point);
    virtual void OnKeyDown(uint32_t vk, uint32_t repeat, uint32_t keyFlags);
    virtual void OnKeyUp(uint32_t vk, uint32_t repeat, uint32_t keyFlags);
    virtual void OnEscKeyDown(uint32_t vk, uint32_t repeat, uint32_t keyFlags);
    virtual void OnEscKeyUp(uint32_t vk, uint32_t repeat, uint32_t keyFlags);
    virtual void OnUpKeyDown(uint32_t vk, uint32_t repeat, uint32_t keyFlags);
    virtual void OnDownKeyDown(uint32_t vk, uint32_t repeat, uint32_t keyFlags);
    virtual void OnLeftKeyDown(uint32_t vk, uint32_t repeat, uint32_t keyFlags);
    virtual void OnRightKeyDown(uint32_t vk, uint32_t repeat, uint32_t keyFlags);
    virtual void OnEnterKeyDown(uint32_t vk, uint32_t repeat, uint32_t keyFlags);
    virtual void OnEnterKeyUp(uint32_t vk, uint32_t repeat, uint32_t keyFlags);
    virtual void OnPageUpKeyDown(uint32_t vk, uint32_t repeat, uint32_t keyFlags);
    virtual void OnPageUpKeyUp(uint32_t vk, uint32_t repeat, uint32_t keyFlags);
    virtual void OnPageDownKeyDown(uint32_t vk, uint32_t repeat, uint32_t keyFlags);
    virtual void OnPageDownKeyUp(uint32_t vk, uint32_t repeat, uint32_t keyFlags);
    virtual void OnF4KeyUp(uint32_t vk, uint32_t repeat, uint32_t keyFlags);
    virtual void OnTabKeyDown(uint32_t vk, uint32_t repeat, uint32_t keyFlags);
    virtual void OnCtrlKeyDown(uint32_t vk, uint32_t repeat, uint32_t keyFlags);
    virtual void OnHomeKeyDown(uint32_t vk, uint32_t repeat, uint32_t keyFlags);
    virtual void OnEndKeyDown(uint32_t vk, uint32_t repeat, uint32_t keyFlags);
    virtual void OnUpKeyUp(uint32_t vk, uint32_t repeat, uint32_t keyFlags);
    virtual void OnDownKeyUp(uint32_t vk, uint32_t repeat, uint32_t keyFlags);
    virtual void OnLeftKeyUp(uint32_t vk, uint32_t repeat, uint32_t keyFlags);
    virtual void OnRightKeyUp(uint32_t vk, uint32_t repeat, uint32_t keyFlags);
    virtual void OnTabKeyUp(uint32_t vk, uint32_t repeat, uint32_t keyFlags);
    virtual void OnCtrlKeyUp(uint32_t vk, uint32_t repeat, uint32_t keyFlags);
    virtual void OnHomeKeyUp(uint32_t vk, uint32_t repeat, uint32_t keyFlags);
    virtual void OnEndKeyUp(uint32_t vk, uint32_t repeat, uint32_t keyFlags);
    virtual void OnClick(int button);
    virtual void DrawButtonNormal(int button, bool sound);
    virtual void DrawButtonHover(int button, bool sound);
    virtual void DrawButtonPressed(int button, bool sound);
    virtual void Reserved54(int a, int b);
    // How many ms after `now` the next Update is needed: kNoWake when only input moves
    // the screen on (a running screen waiting for the player), "soon" while it opens,
    // closes, waits on another screen or moves sprites.
    static constexpr uint32_t kNoWake = UINT32_MAX;
    virtual uint32_t WakeDelay(uint32_t now) const;

    // ---- strings and planes ----
    void SetString(int i, const char* text);
    const char* GetString(int i) const;
    bool AttachPlane(int i, int32_t kind);
    bool AttachSurface(int i, CSurface* surface);
    bool LoadPlane(int i, const char* name);
    bool CreatePlane(int i, int32_t width, int32_t height);
    bool ReleasePlane(int i);
    bool IsScreenLinked(int i) const;
    CSurface* GetPlaneSurface(int i) const;
    int32_t GetPlaneKind(int i) const;

    // ---- drawing ----
    bool Blit(int32_t mode, int srcPlane, int32_t sx, int32_t sy, int32_t w, int32_t h, int dstPlane,
              int32_t dx, int32_t dy);
    bool BlitRect(int32_t mode, int srcPlane, plat::POINT srcPoint, plat::SIZE size, int dstPlane, int32_t dx,
                  int32_t dy);
    bool BlitCell(int dstPlane, const ScreenCell& cell);
    bool BlitCellAt(const ScreenCell& cell, int dstPlane, int32_t dx, int32_t dy);
    bool GetCell(ScreenCell* out, int plane, int n) const;
    bool GetCellWithMode(ScreenCell* out, int plane, int n, int32_t mode) const;
    bool BlitImageCell(int dstPlane, int32_t mode, int srcPlane, int n);
    bool StretchBlitPlane(int srcPlane, int32_t sx, int32_t sy, int32_t w, int32_t h, int dstPlane,
                          int32_t dx, int32_t dy, int32_t dw, int32_t dh);
    // One line of text (CP932) in the given height, colour (0xRRGGBB) and weight.
    // Its rectangle joins the dirty rectangle without marking it dirty: it reaches
    // the window with the next flush that follows other drawing.
    bool DrawText(int plane, int32_t x, int32_t y, const char* text, bool supersampled, int32_t height,
                  uint32_t colour, int32_t bold);
    // A backlog page of message window 0 drawn into a plane.
    bool DrawLogText(int32_t page, int plane, int32_t x, int32_t y, int32_t size, plat::COLORREF colour,
                     plat::COLORREF shadow, int32_t spacing, int32_t extraHeight);
    // With releasePlane the plane is let go as the fade starts: a picture the plane
    // owns then runs the fade itself instead of a copy of it.
    bool FadeBlit(int plane, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t dx, int32_t dy,
                  uint32_t duration, bool releasePlane = false);
    // Ends a crossfade of FadeBlit that still runs: it reads its plane when it ends,
    // so it must end before the planes are let go.
    void EndRunningFade();
    bool CrossfadeRunning() const;
    void AddDirtyRect(int32_t l, int32_t t, int32_t r, int32_t b);

    // ---- hit mask and navigation ----
    bool LoadHitMask(const char* name);
    bool CreateHitMask();
    const uint8_t* GetHitMask() const { return hitMask.get(); }
    bool SetNavEntry(int i, int up, int down, int left, int right, int altUp, int altDown, int altLeft,
                     int altRight);
    void SetDefaultFocus(int button) { defaultFocus = button; }

    // ---- button looks ----
    bool ComposeButton(int stripPlane, ButtonImages* record);
    static void SetButtonStateImages(ButtonImages* record, int32_t basePlane, int32_t facePlane, int32_t c0,
                                     int32_t c1, int32_t c2, int32_t c3);
    // values: base plane, face plane and cell for each of the four looks.
    static void SetButtonStateImagesEx(ButtonImages* record, const int32_t values[12]);

    // ---- movers ----
    bool MoveSprite(int plane, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t fromX, int32_t fromY,
                    int32_t toX, int32_t toY, uint32_t duration, uint32_t delay);
    void UpdateMovers();
    void FinishMovers();
    const ScreenMover& GetMover(int i) const { return movers[size_t(i)]; }
    bool AnyMoverActive() const { return moversActive != 0; }
    int32_t GetStripWidth() const { return stripWidth; }
    int32_t GetStripHeight() const { return stripHeight; }

    // ---- save slots (the host's CSaveSlotAccess) ----
    // Slot -1 is the running game. False for an empty slot or without save slots.
    // The lines are copied zero-terminated into buffers of `size` bytes.
    bool GetSaveSlotTime(int slot, SaveSlotTime* out) const;
    bool GetSaveSlotTitle(int slot, char* buffer, size_t size) const;
    bool GetSaveSlotExcerpt(int slot, char* buffer, size_t size) const;

    // ---- main-window state ----
    void SetCursorShape(int number);
    void SetMenuAllowed(uint8_t allowed);

    // ---- system sounds and volumes (the host's sound manager) ----
    bool PlaySysSound(const char* name, bool optional, int level);
    bool PlaySysSoundN(int n, const char* name, bool optional, int level);
    bool PlayVoiceSound(const char* name, bool optional, int level);
    bool PlaySeTest(const char* name, bool optional, int level);
    bool PlayVoiceTest(const char* prefix, bool optional, int level);
    void StopSysSound(int n);
    bool SetSeVolume(uint8_t level);
    bool SetBgmVolume(uint8_t level);
    bool SetVoiceVolume(uint8_t level);
    bool MuteSe(uint8_t mute);
    bool MuteBgm(uint8_t mute);
    bool MuteVoice(uint8_t mute);

    CSysScreenHost& Host() const { return *host; }

    // Fields in their declaration order.
    uint8_t open = 0;
    int32_t state = kIdle;
    int32_t kind = 0;
    int32_t hover = kNoButton;
    int32_t focus = kNoButton;
    int32_t keyPressed = kNoButton;
    int32_t lastClicked = kNoButton;
    plat::POINT lastMousePoint{};
    uint32_t now = 0;
    std::unique_ptr<uint8_t[]> hitMask;
    std::array<NavEntry, kNavCount> nav{};
    int32_t defaultFocus = 0;
    uint8_t leftHeld = 0, rightHeld = 0, middleHeld = 0;
    uint8_t keyLatch = 0;
    plat::RECT dirtyRect{kWidth, kHeight, 0, 0};
    uint8_t dirty = 0;
    uint8_t gameShown = 1;
    int32_t savedCursor = 0;
    uint8_t savedMenuAllowed = 0;
    uint8_t savedMsgWndState = 0;
    int32_t stateRowNormal = 0, stateRowHover = 0, stateRowPressed = 0, stateRowFourth = 0;

protected:
    bool ValidPlane(int i) const { return i >= 0 && i < kPlaneCount; }
    // The plane's surface, or null for a bad number or an empty plane.
    CSurface* PlaneSurface(int i) const { return ValidPlane(i) ? planes[size_t(i)].surface : nullptr; }
    void ClearHeldAndLatch();
    // Draws the button normal (when set) and returns true when it was set.
    bool DropButton(int32_t* button);

private:
    static bool OwnsKind(int32_t kind) { return kind == kPlaneOwned || kind == kPlaneCapture; }
    void SetPlane(int i, CSurface* surface, int32_t kind);
    void ClearDirty();
    void WidenDirtyRect(const plat::RECT& rect);
    void ArrowKeyDown(uint32_t vk);
    void FreeMovers();
    void StopOwnSysSound(int n);

    CSysScreenHost* host;
    std::array<std::unique_ptr<char[]>, kStringCount> strings;
    std::array<Plane, kPlaneCount> planes{};
    std::array<ScreenMover, kMoverCount> movers;
    uint8_t moversActive = 0;
    // The picture of the crossfade last started by FadeBlit, kept while it runs.
    std::unique_ptr<CSurface> fadeSource;
    int32_t stripWidth = 0, stripHeight = 0;
    std::array<std::array<char, 260>, kSysChannelCount> soundNameCache{};
};
