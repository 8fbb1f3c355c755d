// What the options screen needs from the running game beyond every screen's host:
// the save file's system block, the interpreter's text-speed and skip state and
// its variables, the main window's commands, close request, display mode and
// return to the title. The game implements it over its main window
// (game/GameHosts.h); tests bring their own.
#pragma once

#include <cstdint>

class CSystemDataFile;

class COptionScreenHost {
public:
    virtual ~COptionScreenHost() = default;

    virtual CSystemDataFile& SystemData() = 0;
    virtual void SetVariable(int32_t index, int32_t value) = 0;
    // The script's own text speed is in force (its speed switch 0).
    virtual bool IsTextSpeedOn() = 0;
    // A message skip runs (the skip key not counted).
    virtual bool IsSkipping() = 0;
    virtual int GetSkipModeBits() = 0;
    // Posts WM_COMMAND `id`, or WM_CLOSE, to the main window.
    virtual void PostCommand(uint32_t id) = 0;
    virtual void PostClose() = 0;
    virtual void SetDisplayMode(bool fullScreen) = 0;
    virtual void ReturnToTitle() = 0;
    // Shift held now (Shift+Tab moves backwards).
    virtual bool IsShiftDown() = 0;
};
