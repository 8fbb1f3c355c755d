// The manager of the in-game system screens: it owns the screens by id, keeps the
// stack of the open ones (at most eight entries), drives the top one once per
// game-loop tick and forwards the player's input to it, keeps the snapshot of the
// game picture painted while screens are open and the strip of the 60 save
// thumbnails, frees the system sound channels once screens are gone, and turns a
// joystick into posted key messages.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/Types.h"

namespace plat {
class DC;
}

class CSurface;
class CSysScreen;
class CSysScreenMgrHost;

// Answer of the confirmation screen: true for yes. The opener binds what it needs.
using ConfirmCallback = std::function<void(bool yes)>;

class CSysScreenMgr {
public:
    enum ScreenId : int {
        kOptions = 0,
        kSave = 1,
        kLoad = 2,
        kConfirm = 3,
        kMenu = 4,
        kBacklog = 5,
        kTitle = 6,
    };
    static constexpr int kScreenSlots = 8;
    static constexpr int kStackSize = 8;
    static constexpr int32_t kThumbWidth = 96, kThumbHeight = 72, kThumbCount = 60;
    // Joystick bits: 0 up, 1 down, 2 left, 3 right, 4..11 buttons 1..8.
    static constexpr uint16_t kJoystickKeyBits = 0x7F;
    static constexpr uint32_t kRepeatDelayMs = 500, kRepeatPeriodMs = 30;

    // The host outlives the manager.
    explicit CSysScreenMgr(CSysScreenMgrHost& host);
    virtual ~CSysScreenMgr();
    CSysScreenMgr(const CSysScreenMgr&) = delete;
    CSysScreenMgr& operator=(const CSysScreenMgr&) = delete;

    // Makes the screens, the black thumbnail strip (then filled from the save
    // file) and probes the joystick; false when the strip cannot be made.
    bool Init();
    // Replaces the screen of an id (tests, and screens made elsewhere); the manager owns it.
    void SetScreen(int id, std::unique_ptr<CSysScreen> screen);
    CSysScreen* GetScreen(int id) const;

    // The per-tick driver; `now` is the game clock in ms.
    void Tick(uint32_t now);

    // Openers: true when the screen is open afterwards.
    bool OpenOptions();
    bool OpenSave();
    bool OpenLoad();
    bool OpenMenu();
    bool OpenBacklog();
    bool OpenConfirm(const char* message, ConfirmCallback callback);
    bool OpenTitle(int resultVariable);

    bool IsAnyScreenOpen() const;
    // How many ms after `now` the next Tick is needed (UINT32_MAX: only input is
    // awaited): the top screen's own answer, and the joystick's poll while one is present.
    uint32_t TickWakeDelay(uint32_t now) const;
    bool IsScreenOpen(int id) const;
    // The stack from the bottom up (-1 = empty entry) and its top index (-1 empty).
    int StackTop() const { return top; }
    int StackEntry(int i) const { return i >= 0 && i < kStackSize ? stack[size_t(i)] : -1; }

    // The load screen's "a game was loaded" and the options screen's "return to
    // the title" requests: set by those screens, read by the title screen while
    // screens are open, cleared when the stack empties.
    bool IsLoadDone() const { return loadDone != 0; }
    bool IsTitleRequested() const { return titleRequested != 0; }
    void SetLoadDone() { loadDone = 1; }
    void SetTitleRequested() { titleRequested = 1; }
    bool IsGameShownBy(int id) const;
    // False while an open screen's picture covers the game picture.
    bool IsGameShown() const;
    bool NotifyGameLoaded();
    void SetScreenKind(int id, int kind);
    // Text `index` of screen `id` (the script renames a screen's pictures).
    void SetScreenString(int id, int index, const char* text);
    void ResetScreen(int id);
    void PaintSnapshot(plat::DC* dc, const plat::RECT& rect);
    bool PlaySystemSound(const char* name, bool optional, int level);

    CSurface* GetSnapshot() const { return snapshot.get(); }
    CSurface* GetThumbnails() const { return thumbnails.get(); }

    // The player's input while a screen is open, for the top screen.
    void OnLButtonDown(uint32_t flags, plat::POINT pt);
    void OnLButtonUp(uint32_t flags, plat::POINT pt);
    void OnRButtonDown(uint32_t flags, plat::POINT pt);
    void OnRButtonUp(uint32_t flags, plat::POINT pt);
    void OnMButtonDown(uint32_t flags, plat::POINT pt);
    void OnMButtonUp(uint32_t flags, plat::POINT pt);
    void OnMouseMove(uint32_t flags, plat::POINT pt);
    void OnMouseWheel(uint32_t flags, int16_t delta, plat::POINT pt);
    void OnKeyDown(uint32_t vk, uint32_t repeat = 1, uint32_t keyFlags = 0);
    void OnKeyUp(uint32_t vk, uint32_t repeat = 1, uint32_t keyFlags = 0);

    static bool JoystickPresent();
    static uint16_t ReadJoystick();

    CSysScreenMgrHost& Host() const { return host; }

private:
    CSysScreen* Top() const;
    // Steps 1-3 of every opener around the screen's own opening.
    bool OpenScreen(int id, const std::function<bool(CSysScreen&)>& open);
    void PollJoystick(uint32_t now);
    void Drain();
    void FreeIdleSystemChannels();

    CSysScreenMgrHost& host;
    std::array<std::unique_ptr<CSysScreen>, kScreenSlots> screens;
    std::array<int, kStackSize> stack;
    int top = -1;
    std::array<uint8_t, 6> channelBusy{};
    std::unique_ptr<CSurface> snapshot;
    std::unique_ptr<CSurface> thumbnails;
    plat::POINT mousePoint{};
    uint8_t joystickPresent = 0;
    uint16_t joystickHeld = 0;
    uint32_t nextRepeat = 0;
    uint8_t loadDone = 0;
    uint8_t titleRequested = 0;
};
