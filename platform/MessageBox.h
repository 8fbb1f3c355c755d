// The in-window modal message box: OK, OK/Cancel and Yes/No, Japanese text, drawn
// over the current picture of the main window with the dialog toolkit (platform/ui).
// Mouse and keyboard: Enter presses the focused (default) button when it is released
// after a press that began inside the box (a key held as the box opens never
// answers it; a mouse release in between cancels the press), Esc answers No or
// Cancel (OK in an OK box), Left/Right/Tab move the focus, Space presses the
// focused button. It runs a nested modal loop (no idle passes).
//
// Every box also writes "caption: text" to stderr (UTF-8), so a message can be read
// in a log and where no Japanese font draws it.
//
// While the game window is not on screen (a message before it exists, or while its
// creation asks) the same box is drawn in the hidden game window, shown for the
// time of the box, or in a 640x480 window of the box's own; nothing is dispatched
// meanwhile (the window's messages wait for the box to go). Such a box answers the
// keyboard and the mouse, closing its window answers as Esc does, and WM_QUIT (a
// termination signal) ends it with the Esc answer and goes on to the loop. Where
// no window can be seen (no display, SDL's dummy driver) the default answer is
// given. In the headless backend the answers come from a queue and the texts are
// recorded (platform/headless/Headless.h).
#pragma once

#include <string_view>

#include "platform/Types.h"

namespace plat {

// text and caption are CP932; '\n' breaks lines. flags: MB_OK, MB_OKCANCEL or
// MB_YESNO plus an icon flag. Answers IDOK, IDCANCEL, IDYES or IDNO.
int MessageBox(std::string_view textCp932, std::string_view captionCp932, unsigned flags);

}  // namespace plat
