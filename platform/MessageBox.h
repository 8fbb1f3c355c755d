// The in-window modal message box: OK, OK/Cancel and Yes/No, Japanese text, drawn
// over the current picture of the main window with the platform's small toolkit.
// Mouse and keyboard: Enter presses the focused (default) button when it is released
// after a press that began inside the box (a key held as the box opens never
// answers it; a mouse release in between cancels the press), Esc answers No or
// Cancel (OK in an OK box), Left/Right/Tab move the focus, Space presses the
// focused button. It runs a nested modal loop (no idle passes).
//
// Without a main window (a message before the window exists) the desktop's own
// message box is used; without any display the text goes to stderr and the default
// answer is given. In the headless backend the answers come from a queue and the
// texts are recorded (platform/headless/Headless.h).
#pragma once

#include <string_view>

#include "platform/Types.h"

namespace plat {

// text and caption are CP932; '\n' breaks lines. flags: MB_OK, MB_OKCANCEL or
// MB_YESNO plus an icon flag. Answers IDOK, IDCANCEL, IDYES or IDNO.
int MessageBox(std::string_view textCp932, std::string_view captionCp932, unsigned flags);

}  // namespace plat
