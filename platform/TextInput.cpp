/*
 * Turns text reported by the backend into CP932 window messages. Committed text becomes one
 * WM_CHAR per character; unfinished input is stored as a composition, announced by
 * WM_IME_COMPOSITION and read through GetComposition. Reports are ignored unless StartTextInput
 * has switched input on. Starting, stopping and committing each clear the composition.
 */
#include "platform/TextInput.h"

#include "platform/TextCodec.h"
#include "platform/Window.h"
#include "platform/WindowSystem.h"

namespace plat {

namespace {

struct TextInputState {
    bool on = false;
    Composition composition;
};

TextInputState& State() {
    static TextInputState state;  // user-interface thread only
    return state;
}

// The values 0xA0 to 0xDF between the two ranges are not lead bytes.
bool IsLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// UTF-8 to CP932 one code point at a time, so that a character CP932 lacks is
// dropped instead of becoming '?'.
std::string ToCp932(std::string_view utf8) {
    std::string out;
    size_t i = 0;
    while (i < utf8.size()) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        // A character cut off at the end is dropped.
        if (i + n > utf8.size()) break;
        const std::string_view one = utf8.substr(i, n);
        i += n;
        if (n == 1 && c < 0x80) {
            // Control characters are dropped, so a line break in the text sends no WM_CHAR.
            if (c >= 0x20 && c != 0x7F) out += char(c);
            continue;
        }
        // The codec writes '?' for what it cannot convert; no CP932 form of a
        // non-ASCII character holds that byte (trail bytes start at 0x40).
        const std::string converted = Utf8ToCp932(one);
        if (converted.find('?') == std::string::npos) out += converted;
    }
    return out;
}

}  // namespace

void StartTextInput(const RECT& caret) {
    State().on = true;
    State().composition = Composition{};
    if (WindowSystem::Get().HasBackend()) WindowSystem::Get().Backend().SetTextInput(true, caret);
}

void StopTextInput() {
    State().on = false;
    State().composition = Composition{};
    if (WindowSystem::Get().HasBackend()) WindowSystem::Get().Backend().SetTextInput(false, RECT{});
}

bool IsTextInputOn() { return State().on; }

const Composition& GetComposition() { return State().composition; }

std::basic_string<uint16_t> Cp932Chars(std::string_view cp932) {
    std::basic_string<uint16_t> codes;
    for (size_t i = 0; i < cp932.size(); ++i) {
        const auto c = static_cast<unsigned char>(cp932[i]);
        // 82 A0 41 gives 0x82A0 and 0x41; a lead byte at the very end, with no trail, stands
        // alone.
        if (IsLead(c) && i + 1 < cp932.size()) {
            codes.push_back(uint16_t(c << 8 | static_cast<unsigned char>(cp932[i + 1])));
            ++i;
        } else {
            codes.push_back(c);
        }
    }
    return codes;
}

// The reverse of Cp932Chars: 0x82A0 gives two bytes, high one first, and 0x41 gives one.
std::string CharBytes(uint16_t code) {
    std::string bytes;
    if (code > 0xFF) bytes += char(code >> 8);
    bytes += char(code & 0xFF);
    return bytes;
}

void WindowSystem::ReportText(std::string_view utf8) {
    if (!State().on) return;
    State().composition = Composition{};
    for (uint16_t code : Cp932Chars(ToCp932(utf8))) Post(topLevel_, WM_CHAR, WPARAM(code), 1, true);
}

void WindowSystem::ReportComposition(std::string_view utf8, int cursor) {
    if (!State().on) return;
    Composition c;
    // The cursor counts UTF-8 characters; it becomes a CP932 byte offset.
    size_t i = 0;
    int chars = 0;
    std::string before;
    // A cursor beyond the text counts as its end; zero or less gives offset 0.
    while (i < utf8.size() && chars < cursor) {
        size_t n = 1;
        while (i + n < utf8.size() && (static_cast<unsigned char>(utf8[i + n]) & 0xC0) == 0x80) ++n;
        before.append(utf8.substr(i, n));
        i += n;
        ++chars;
    }
    c.textCp932 = ToCp932(utf8);
    // The prefix goes through the same conversion as the whole text, so dropped characters do not
    // shift the offset. For "aあ" with cursor 2 it is 1 + 2 = 3.
    c.cursor = int(ToCp932(before).size());
    State().composition = c;
    Post(topLevel_, WM_IME_COMPOSITION, 0, 0, true);
}

}  // namespace plat
