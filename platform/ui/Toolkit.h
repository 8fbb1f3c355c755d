// The dialog toolkit's engine room: Dear ImGui with the Japanese font, drawn by SDL's
// software renderer into the window image after the game's picture, and the stack
// of open dialogs (the top one takes the input, the others are drawn beneath it).
//
// Dialog::DoModal is the way in for game code. The pieces below serve the message
// box (which also runs before the game window exists), the scripted driver, the
// tests and the benchmark.
#pragma once

#include <functional>

#include "platform/Types.h"
#include "platform/Window.h"

namespace plat::ui {

class Dialog;

// A dialog on the screen for the lifetime of the object: pushed on the stack,
// drawn in every paint of the window from then on, and given the input that
// Input() hands it. `repaint` shows a changed area (the game window's
// InvalidateAndUpdate, which lays the dialogs over the picture and presents).
class Session {
public:
    using Repaint = std::function<void(const RECT& area)>;
    Session(Dialog& dialog, Repaint repaint);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // One input message (mouse, keys, wheel, text) for the dialog.
    void Input(const MSG& msg);
    // Builds the dialogs' picture again and repaints them.
    void Refresh();

private:
    Dialog& dialog_;
    Repaint repaint_;
};

// Runs `dialog` in a modal loop over `owner` (Dialog::DoModal).
int RunModal(Dialog& dialog, Window* owner);
// For a modal loop of its own: call when the loop has nothing to do (SetIdleHook
// says what happens); true when the dialog was given something to do.
bool RunIdle(Dialog& dialog);

// The top dialog, or null.
Dialog* TopDialog();

// Called by a modal loop (headless backend) when the queue is empty and no scripted
// event is pending. Answers true when it gave the dialog something to do (the
// scripted driver schedules its next step); when it answers false the dialog is
// cancelled rather than waited on for ever. Without a hook a headless dialog waits
// for scripted input while interactive message boxes are on
// (headless::SetInteractiveMessageBoxes), else it is cancelled at once, as a message
// box without a queued answer gets its default.
using IdleHook = std::function<bool(Dialog& top)>;
void SetIdleHook(IdleHook hook);

// Whether the Japanese face was found for the dialogs (false before the first
// dialog opened).
bool HasJapaneseFont();

// Builds the open dialogs' picture and draws it over `image` (what a paint does).
void DrawOpenDialogs(WindowImage image);

}  // namespace plat::ui
