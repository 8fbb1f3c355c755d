// What a screen needs from the main game window: the shared pictures, the packs,
// the sound manager, the window's repaint, its held buttons, menu permission,
// cursor, message boxes and the application's settings. The game implements it
// over its main window (game/GameHosts.h); tests give a screen their own host
// so it runs without a window.
#pragma once

#include <cstdint>

#include "platform/Types.h"

class CSurface;
class CVramManager;
class CGfxPackFile;
class CPackFile;
class CSoundEffectMgr;
class CMixerVolume;
class CSaveSlotAccess;
struct GameAppSettings;

class CSysScreenHost {
public:
    virtual ~CSysScreenHost() = default;

    // The screen manager's snapshot of the game picture (plane kind 0) and its
    // strip of 60 save thumbnails (kind 1); null while there is none.
    virtual CSurface* GetSnapshotSurface() = 0;
    virtual CSurface* GetThumbnailSurface() = 0;
    virtual CVramManager* GetVram() = 0;
    virtual CGfxPackFile* GetGfxPack() = 0;
    virtual CPackFile* GetSePack() = 0;
    virtual CPackFile* GetVoicePack() = 0;
    virtual CSoundEffectMgr* GetSoundMgr() = 0;
    virtual CMixerVolume* GetMixer() = 0;

    // Repaints a window rectangle without erasing and updates the window at once.
    virtual void Repaint(const plat::RECT& rect) = 0;
    // The main window's leftHeld, rightHeld and middleHeld.
    virtual void ReadHeldButtons(uint8_t* left, uint8_t* right, uint8_t* middle) = 0;
    virtual uint8_t GetMenuAllowed() = 0;
    virtual void SetMenuAllowed(uint8_t allowed) = 0;
    virtual int GetMessageWindowState() = 0;
    // The number of the cursor showing now, and the selection of another.
    virtual int GetCursorShape() = 0;
    virtual void SetCursorShape(int number) = 0;
    // The effect speed of the system block: 0..100.
    virtual int GetEffectSpeed() = 0;
    // The sound-effect mute of the channel manager.
    virtual bool AreEffectsMuted() = 0;
    // Runs a timed crossfade of the rectangle of `surface` onto the displayed
    // picture at (dx, dy); false when no crossfade can be run.
    virtual bool Crossfade(CSurface* surface, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t dx,
                           int32_t dy, uint32_t durationMs) = 0;
    // Message boxes with the game's title: the window's own (inside its modal
    // bracket) and the application's.
    virtual void ShowWindowMessage(const char* textCp932) = 0;
    virtual void ShowAppMessage(const char* textCp932) = 0;
    // The application's settings: the sound levels and the voice-test count the
    // screens' sounds use, the message speed and text switches of the windows.
    virtual GameAppSettings& Settings() = 0;
    // The save slots the save and load screens work on; null where there are none
    // (a host without a running game), and every slot then reads as empty.
    virtual CSaveSlotAccess* SaveSlots() { return nullptr; }
};
