// Basic types and constants whose numbers the game code and its data keep from
// Windows: rectangles and points, colour references (red in the low byte), the
// message-box answers, window-message numbers and virtual-key codes.
#pragma once

#include <cstdint>

namespace plat {

// The logical screen: every coordinate of the game is in this 640x480 picture, in a
// window and full screen alike.
inline constexpr int kScreenWidth = 640;
// With x from 0 to 639 and y from 0 to 479; the window image has exactly this many pixels.
inline constexpr int kScreenHeight = 480;

using BOOL = int;
// BOOL is a plain int, so a value other than 0 and 1 is possible; test against FALSE or as a
// condition rather than comparing with TRUE.
inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

// Signed, because a captured mouse reports points to the left of or above the picture as negative
// numbers.
struct POINT {
    int32_t x = 0;
    int32_t y = 0;
};

struct SIZE {
    int32_t cx = 0;
    int32_t cy = 0;
};

// Right and bottom are exclusive, as in Windows.
struct RECT {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    // Negative when the edges are reversed, as clipping can leave them; ask IsEmpty before using a
    // width or height as a size.
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    // Reversed edges count as empty too, so a default RECT (all zero) and a clipped one such as
    // left 700, right 640 both answer true.
    bool IsEmpty() const { return right <= left || bottom <= top; }
    // For left 0 and right 640, x = 639 is inside and x = 640 is not, so two rectangles sharing an
    // edge never both claim a point.
    bool Contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// 0x00BBGGRR: red is the low byte.
using COLORREF = uint32_t;
// Rgb(0x12, 0x34, 0x56) gives 0x00563412. The window image keeps red in the high colour byte
// instead (0x00RRGGBB), so a COLORREF needs its red and blue swapped before it is written there as
// a pixel.
constexpr COLORREF Rgb(uint8_t r, uint8_t g, uint8_t b) {
    return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16);
}
// The narrowing cast cuts off the higher bytes, so whatever stands in the top byte of the colour
// is ignored.
constexpr uint8_t GetRValue(COLORREF c) { return uint8_t(c); }
constexpr uint8_t GetGValue(COLORREF c) { return uint8_t(c >> 8); }
constexpr uint8_t GetBValue(COLORREF c) { return uint8_t(c >> 16); }

// Message-box styles and answers.
inline constexpr unsigned MB_OK = 0x0000;
inline constexpr unsigned MB_OKCANCEL = 0x0001;
inline constexpr unsigned MB_YESNO = 0x0004;
// The icon is a number in the second hex digit, not a set of flags: 0x30 is also 0x10 | 0x20. Mask
// with MB_ICONMASK and compare the whole value.
inline constexpr unsigned MB_ICONHAND = 0x0010;
inline constexpr unsigned MB_ICONQUESTION = 0x0020;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x0030;
inline constexpr unsigned MB_ICONASTERISK = 0x0040;
// The masks take a style apart again: MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 is 0x0124, which
// gives 0x0004 for the type, 0x0020 for the icon and 0x0100 for the default button.
inline constexpr unsigned MB_TYPEMASK = 0x000F;
inline constexpr unsigned MB_ICONMASK = 0x00F0;
inline constexpr unsigned MB_DEFBUTTON1 = 0x0000;
inline constexpr unsigned MB_DEFBUTTON2 = 0x0100;
inline constexpr unsigned MB_DEFMASK = 0x0F00;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
// Not zero, so an answer must be compared with IDYES or IDNO; used as a condition, No would count
// as true.
inline constexpr int IDNO = 7;

// Window messages.
inline constexpr uint32_t WM_CREATE = 0x0001;
inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_MOVE = 0x0003;
inline constexpr uint32_t WM_SIZE = 0x0005;
inline constexpr uint32_t WM_ACTIVATE = 0x0006;
inline constexpr uint32_t WM_PAINT = 0x000F;
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_QUIT = 0x0012;
inline constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
// IsInputMessage treats 0x0100 to 0x0109 as keyboard input, which takes in WM_CHAR as well as the
// four key messages.
inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_KEYUP = 0x0101;
inline constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr uint32_t WM_SYSKEYUP = 0x0105;
inline constexpr uint32_t WM_COMMAND = 0x0111;
inline constexpr uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr uint32_t WM_MBUTTONUP = 0x0208;
inline constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
inline constexpr uint32_t MM_MCINOTIFY = 0x03B9;
inline constexpr uint32_t WM_USER = 0x0400;

inline constexpr uint32_t WM_SETFOCUS = 0x0007;
inline constexpr uint32_t WM_KILLFOCUS = 0x0008;
inline constexpr uint32_t WM_CHAR = 0x0102;
// Outside the keyboard range, so IsInputMessage has to name it separately.
inline constexpr uint32_t WM_IME_COMPOSITION = 0x010F;
inline constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
inline constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
// Messages from 0xC000 up are the platform's own (Windows' registered range).
inline constexpr uint32_t WM_PLAT_RAISE = 0xC001;

// WM_SIZE kinds.
inline constexpr uint32_t SIZE_RESTORED = 0;
inline constexpr uint32_t SIZE_MINIMIZED = 1;
inline constexpr uint32_t SIZE_MAXIMIZED = 2;
// WM_ACTIVATE states.
inline constexpr uint32_t WA_INACTIVE = 0;
// WindowProc takes a state other than WA_INACTIVE as active, so both this and WA_CLICKACTIVE set
// the active flag.
inline constexpr uint32_t WA_ACTIVE = 1;
inline constexpr uint32_t WA_CLICKACTIVE = 2;

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 9;

// Mouse-message key flags (wParam of the button and move messages).
inline constexpr uint32_t MK_LBUTTON = 0x0001;
// Bits that combine: the left button held with Shift gives 0x0005. In WM_MOUSEWHEEL they share
// wParam with the wheel distance and fill the low word.
inline constexpr uint32_t MK_RBUTTON = 0x0002;
inline constexpr uint32_t MK_SHIFT = 0x0004;
inline constexpr uint32_t MK_CONTROL = 0x0008;
inline constexpr uint32_t MK_MBUTTON = 0x0010;
inline constexpr int WHEEL_DELTA = 120;

// Message-filter hook codes: where a nested modal loop is running.
inline constexpr int MSGF_DIALOGBOX = 0;
inline constexpr int MSGF_MENU = 2;

// Accelerator flags.
inline constexpr uint8_t FVIRTKEY = 0x01;
// Modifiers are added to FVIRTKEY: a Ctrl+Shift entry has the flags 0x01 | 0x04 | 0x08 = 0x0D.
inline constexpr uint8_t FSHIFT = 0x04;
inline constexpr uint8_t FCONTROL = 0x08;
inline constexpr uint8_t FALT = 0x10;

// Virtual-key codes.
inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_RBUTTON = 0x02;
inline constexpr int VK_MBUTTON = 0x04;
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
// The side-neutral modifier codes are what wParam of a key message carries; the left and right
// codes further down are turned into these before posting.
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
// The Alt key.
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_PAUSE = 0x13;
inline constexpr int VK_CAPITAL = 0x14;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
// Page Up; VK_NEXT is Page Down.
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
// '0'..'9' and 'A'..'Z' are their ASCII codes.
inline constexpr int VK_NUMPAD0 = 0x60;
// The keypad digits run up to 0x69, just below this, so digit n is VK_NUMPAD0 + n.
inline constexpr int VK_MULTIPLY = 0x6A;
inline constexpr int VK_ADD = 0x6B;
inline constexpr int VK_SUBTRACT = 0x6D;
inline constexpr int VK_DECIMAL = 0x6E;
inline constexpr int VK_DIVIDE = 0x6F;
inline constexpr int VK_F1 = 0x70;
inline constexpr int VK_F2 = 0x71;
inline constexpr int VK_F3 = 0x72;
inline constexpr int VK_F4 = 0x73;
inline constexpr int VK_F5 = 0x74;
inline constexpr int VK_F6 = 0x75;
inline constexpr int VK_F7 = 0x76;
inline constexpr int VK_F8 = 0x77;
inline constexpr int VK_F9 = 0x78;
// Arrives as WM_SYSKEYDOWN and WM_SYSKEYUP even without Alt, so a handler for F10 belongs in the
// OnSysKey methods.
inline constexpr int VK_F10 = 0x79;
inline constexpr int VK_F11 = 0x7A;
inline constexpr int VK_F12 = 0x7B;
// The key-state tables keep each side apart beside the neutral code, so that releasing one Shift
// while the other is held leaves VK_SHIFT down.
inline constexpr int VK_LSHIFT = 0xA0;
inline constexpr int VK_RSHIFT = 0xA1;
inline constexpr int VK_LCONTROL = 0xA2;
inline constexpr int VK_RCONTROL = 0xA3;
inline constexpr int VK_LMENU = 0xA4;
inline constexpr int VK_RMENU = 0xA5;

}  // namespace plat
