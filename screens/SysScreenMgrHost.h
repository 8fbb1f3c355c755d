// What the screen manager and the confirmation screen need from the main game
// window beyond what every screen asks (CSysScreenHost): the captured game
// picture, the cursor, posted keys and clicks for the joystick, the game's side of
// the drain when the last screen closes, the thumbnails, the system sound
// channels and the few main-window bytes a confirmation touches. The game
// implements it over its main window (game/GameHosts.h); tests bring their own.
#pragma once

#include <cstdint>

#include "platform/Types.h"
#include "screens/ScreenLaunchHost.h"

class CSurface;
class CSysScreenHost;
class CDSoundMgr;

class CSysScreenMgrHost {
public:
    virtual ~CSysScreenMgrHost() = default;

    // The host handed to every screen the manager makes.
    virtual CSysScreenHost& ScreenHost() = 0;
    // A copy of the displayed game picture with its message-window layers, owned
    // by the caller; null when it cannot be made.
    virtual CSurface* CaptureScreen() = 0;
    // The cursor in client coordinates.
    virtual plat::POINT CursorClientPos() = 0;
    // Posts WM_KEYDOWN (down) or WM_KEYUP with the key to the main window.
    virtual void PostKey(bool down, uint32_t vk) = 0;
    // The game's click (the joystick's button 1 released).
    virtual void ClickAdvance() = 0;
    // Fills the thumbnail strip from the save file; false when it could not.
    virtual bool LoadAllThumbnails() = 0;
    // The last screen closed: presses made meanwhile must not reach the game's
    // click wait, the message windows take the mouse at `point` again and the
    // window is repainted whole.
    virtual void ScreensDrained(plat::POINT point) = 0;
    // The channel manager of the system sounds; null without sound.
    virtual CDSoundMgr* Channels() = 0;
    // A yes to the quit question: time for the click sound before the game ends.
    virtual void WaitForClickSound() = 0;
    // A yes to the quick-load question: quick save and quick load are withdrawn
    // until the script grants them again.
    virtual void WithdrawQuickSaveLoad() = 0;
    // The main window's launchers, permissions and quick load that the system
    // menu and the title screen use; a host without a window opens nothing.
    virtual CScreenLaunchHost& Launchers() { return CNullScreenLaunchHost::Instance(); }
};
