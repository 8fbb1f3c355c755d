// What the typing engine of a message window needs from the running game besides
// the window host: whether a system screen is up, the Ctrl key and the left
// button, the cursor set, the sounds it waits on, the main window's click
// handling and the sprite animations that text codes start and stop. The game
// implements it over its main window (game/GameHosts.h); tests give the engine
// their own.
#pragma once

#include <cstdint>

class CGadAnimPlayer;

class CMsgWndTextHost {
public:
    virtual ~CMsgWndTextHost() = default;

    virtual bool IsScreenActive() = 0;
    virtual bool IsCtrlDown() = 0;
    virtual bool IsLeftButtonDown() = 0;

    // The cursor set: an override shape (0 = the click-wait cursor), back to the
    // shape before it, the default shape.
    virtual void SetCursorOverride(int number) = 0;
    virtual void RestoreCursor() = 0;
    virtual void ShowDefaultCursor() = 0;

    // A sound the script waits for is playing; the voice channel is playing.
    virtual bool IsWaitSoundPlaying() = 0;
    virtual bool IsVoicePlaying() = 0;

    // The release being handled is the main window's keyboard click (Enter or
    // Space standing in for the button), which may lie outside the picture.
    virtual bool IsKeyboardClick() = 0;
    // The main window's own handling of a click that ends a wait.
    virtual void ClickAdvance() = 0;

    // Null when there is no animation player.
    virtual CGadAnimPlayer* GetAnimPlayer() = 0;
};
