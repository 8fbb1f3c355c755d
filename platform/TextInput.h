// Text input for one-line edit fields: the window system's typed text (and its input
// method's composition, for Japanese) arrives as UTF-8 and is handed to the game as
// CP932. While an edit field has the focus it asks for text input; each committed
// character then comes as WM_CHAR (wParam: the CP932 code, a lead byte in the high
// byte for a double-byte character), and each change of the composition as
// WM_IME_COMPOSITION, the text being read with GetComposition. Characters CP932
// lacks are dropped rather than passed on as something else.
#pragma once

#include <string>
#include <string_view>

#include "platform/Types.h"

namespace plat {

void StartTextInput(const RECT& caret);
void StopTextInput();
bool IsTextInputOn();

// The composition shown while the input method is choosing (CP932), with the
// cursor as a byte offset into it; empty when there is none.
struct Composition {
    std::string textCp932;
    int cursor = 0;
};
const Composition& GetComposition();

// Splits CP932 text into WM_CHAR codes (one or two bytes each).
std::basic_string<uint16_t> Cp932Chars(std::string_view cp932);
// A WM_CHAR code back to its bytes.
std::string CharBytes(uint16_t code);

}  // namespace plat
