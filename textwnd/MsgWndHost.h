// What a message window needs from the running game beyond what every screen
// needs (CSysScreenHost): the interpreter's side of the text (CMsgWndScript), the
// save file's system block, the game clock, the cursor, the main window's
// commands and menu screen, and its mouse capture. The game implements it over
// its main window (game/GameHosts.h); tests hand a window their own host so it
// runs without one.
#pragma once

#include <cstdint>

#include "platform/Types.h"
#include "screens/SysScreenHost.h"

class CMsgWndScript;
class CSystemDataFile;

class CMsgWndHost : public CSysScreenHost {
public:
    // What the windows ask of the interpreter; answers "no" while there is none.
    virtual CMsgWndScript& Script() = 0;
    // The save file: its system block holds the voice switches and the kind of the
    // skip button.
    virtual CSystemDataFile& SystemData() = 0;
    // The game clock in milliseconds (it stands still while the game is inactive).
    virtual uint32_t GetGameClock() = 0;
    // The cursor position in client coordinates of the 640x480 picture.
    virtual plat::POINT GetCursorClientPos() = 0;
    // WM_COMMAND `id` sent (not posted) to the main window.
    virtual void SendCommand(uint32_t id) = 0;
    // Opens the system menu screen.
    virtual void OpenMenuScreen() = 0;
    // Takes the mouse for the main window / gives it back.
    virtual void CaptureMouse() = 0;
    virtual void ReleaseMouse() = 0;
};
