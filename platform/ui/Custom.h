// What the dialogs draw beside the toolkit: a painter over the window image (fills,
// bevelled edges, CP932 text in the dialog font, pictures), the one-line edit field
// with typed text and the input method's composition, and an overlay that draws a
// dialog's own controls after the toolkit has drawn the dialog, while that dialog
// is the top one.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Types.h"
#include "platform/Window.h"
#include "platform/WindowSystem.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/DC.h"

namespace plat {
class Font;
}

namespace plat::ui {

class Dialog;

// Colours of the classic face, RGB.
inline constexpr uint32_t kFaceRgb = 0xC0C0C0;
inline constexpr uint32_t kWhiteRgb = 0xFFFFFF;
inline constexpr uint32_t kShadowRgb = 0x808080;
inline constexpr uint32_t kBlackRgb = 0x000000;
inline constexpr uint32_t kHighlightRgb = 0x000080;

class Painter {
public:
    explicit Painter(WindowImage image);
    ~Painter();
    void Fill(const RECT& r, uint32_t rgb);
    // The sunken edge of an edit field or list.
    void Sunken(const RECT& r);
    // Text (CP932) in the 14-pixel dialog font, clipped to `clip`; its width.
    int Text(int x, int y, std::string_view cp932, uint32_t rgb, const RECT& clip);
    int TextWidth(std::string_view cp932);
    // 24-bit BGR rows (top-down, `stride` bytes apart) stretched into `to`.
    void Picture24(const uint8_t* bgr, int width, int height, int stride, const RECT& to);
    static constexpr int kFontPixels = 14;

private:
    Bitmap target_;
    DC dc_;
};

// A one-line edit field's text and caret (CP932).
class EditField {
public:
    const std::string& Text() const { return text_; }
    void SetText(std::string_view cp932);
    size_t Caret() const { return caret_; }
    bool IsReadOnly() const { return readOnly_; }
    void SetReadOnly(bool on) { readOnly_ = on; }
    void SetLimit(size_t bytes) { limit_ = bytes; }
    // Takes WM_CHAR, WM_IME_COMPOSITION and the editing keys (arrows, Home, End,
    // Backspace, Delete); true when taken. Enter, Esc and Tab are left alone.
    bool Handle(const MSG& msg);
    // Draws the field, the caret and the composition when focused.
    void Draw(Painter& p, const RECT& r, bool focused, bool enabled) const;

private:
    size_t PrevChar(size_t at) const;
    size_t NextChar(size_t at) const;
    std::string text_;
    size_t caret_ = 0;
    size_t limit_ = 259;
    bool readOnly_ = false;
};

// Draws `draw` after the toolkit's dialogs while `dialog` is the top dialog.
class DialogOverlay final : public Overlay {
public:
    DialogOverlay(Dialog& dialog, std::function<void(Painter&)> draw);
    ~DialogOverlay() override;
    void Draw(WindowImage image) override;
    RECT Bounds() const override;

private:
    Dialog& dialog_;
    std::function<void(Painter&)> draw_;
};

// The dialog font (made once).
Font* DialogFont();

}  // namespace plat::ui
