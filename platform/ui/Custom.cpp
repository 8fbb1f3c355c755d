/*
 * Draws the parts of a dialog that its own code paints, into the window's 32-bit image.
 * DialogOverlay registers itself with the window system and, on a draw, wraps the image in a
 * Painter and hands that to its callback. EditField holds CP932 bytes and a caret kept as a byte
 * offset; Handle changes them and Draw reads them, adding the input method's composition for
 * display only.
 */
#include "platform/ui/Custom.h"

#include <algorithm>

#include "platform/Input.h"
#include "platform/Sjis.h"
#include "platform/TextInput.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Toolkit.h"
#include "res/AppText.h"

namespace plat::ui {

namespace {

// COLORREF holds red in its low byte, so red and blue change places: 0x000080 becomes 0x800000.
COLORREF Ref(uint32_t rgb) { return COLORREF(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16)); }

// The gap between the two ranges, 0xA0 to 0xDF, holds CP932's single-byte codes such as half-width
// katakana.
bool IsLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

}  // namespace

Font* DialogFont() {
    // Made on the first call and kept until the program ends; callers borrow the pointer and must
    // not delete it.
    static std::unique_ptr<Font> font = [] {
        FontSpec spec;
        spec.height = Painter::kFontPixels;
        spec.faceName = Sjis(res::app::kFontGothic);
        return CreateFont(spec);
    }();
    return font.get();
}

Painter::Painter(WindowImage image) {
    target_.Attach32(image.width, image.height, image.stride * 4, reinterpret_cast<uint8_t*>(image.pixels));
    dc_.SetTarget(&target_);
    dc_.SelectFont(DialogFont());
    dc_.SetBkMode(TRANSPARENT);
}

Painter::~Painter() = default;

void Painter::Fill(const RECT& r, uint32_t rgb) {
    if (!r.IsEmpty()) dc_.FillSolidRect(r, Ref(rgb));
}

void Painter::Sunken(const RECT& r) {
    Fill(RECT{r.left, r.top, r.right, r.top + 1}, kShadowRgb);
    Fill(RECT{r.left, r.top, r.left + 1, r.bottom}, kShadowRgb);
    Fill(RECT{r.left, r.bottom - 1, r.right, r.bottom}, kWhiteRgb);
    Fill(RECT{r.right - 1, r.top, r.right, r.bottom}, kWhiteRgb);
    Fill(RECT{r.left + 1, r.top + 1, r.right - 1, r.top + 2}, kBlackRgb);
    Fill(RECT{r.left + 1, r.top + 1, r.left + 2, r.bottom - 1}, kBlackRgb);
}

int Painter::TextWidth(std::string_view cp932) {
    return dc_.GetTextExtent(cp932.data(), int(cp932.size())).cx;
}

int Painter::Text(int x, int y, std::string_view cp932, uint32_t rgb, const RECT& clip) {
    const ClipRegion region(clip);
    dc_.SelectClipRegion(&region);
    dc_.SetTextColor(Ref(rgb));
    dc_.TextOut(x, y, cp932.data(), int(cp932.size()));
    // The region lives on this stack frame, so it is deselected before the return; the width that
    // follows is the whole text's, not the clipped part's.
    dc_.SelectClipRegion(nullptr);
    return TextWidth(cp932);
}

void Painter::Picture24(const uint8_t* bgr, int width, int height, int stride, const RECT& to) {
    Bitmap source;
    if (!source.Create32(width, height)) return;
    for (int y = 0; y < height; ++y) {
        uint8_t* d = source.Row(y);
        const uint8_t* s = bgr + size_t(y) * size_t(stride);
        for (int x = 0; x < width; ++x, d += 4, s += 3) d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 0;
    }
    dc_.SetStretchBltMode(HALFTONE);
    dc_.StretchBlt(to.left, to.top, to.Width(), to.Height(), source, 0, 0, width, height, SRCCOPY);
}

// ---- the edit field ------------------------------------------------------------

void EditField::SetText(std::string_view cp932) {
    text_.assign(cp932.substr(0, std::min(cp932.size(), limit_)));
    caret_ = text_.size();
}

// Start of the character before `at`, or 0 at the start. With the bytes 83 5C 41 and `at` 3, the
// walk visits 0 and 2 and returns 2.
size_t EditField::PrevChar(size_t at) const {
    // Walk from the start: a trail byte may look like a lead byte.
    size_t i = 0, prev = 0;
    while (i < at) {
        prev = i;
        i += IsLead(static_cast<unsigned char>(text_[i])) && i + 1 < text_.size() ? 2 : 1;
    }
    return prev;
}

// A lead byte at the very end counts as one byte, so the result never passes the end of the text.
size_t EditField::NextChar(size_t at) const {
    if (at >= text_.size()) return text_.size();
    return at + (IsLead(static_cast<unsigned char>(text_[at])) && at + 1 < text_.size() ? 2 : 1);
}

bool EditField::Handle(const MSG& msg) {
    if (msg.message == WM_IME_COMPOSITION) return true;  // redrawn
    if (msg.message == WM_CHAR) {
        const auto code = uint16_t(msg.wParam);
        // Control codes below 0x20 are left untaken, as Backspace's editing happens on WM_KEYDOWN
        // below; a read-only field takes printable codes but drops them.
        if (readOnly_ || code < 0x20 || code == 0x7F) return code >= 0x20;
        const std::string bytes = CharBytes(code);
        // An insertion that would pass the limit is dropped whole: at 258 of 259 bytes a one-byte
        // character still fits, a two-byte one does not.
        if (text_.size() + bytes.size() > limit_) return true;
        text_.insert(caret_, bytes);
        caret_ += bytes.size();
        return true;
    }
    if (msg.message != WM_KEYDOWN && msg.message != WM_KEYUP) return false;
    const int vk = int(msg.wParam);
    // Both press and release must get past the field, because Dialog::HandleKey acts on Enter only
    // when it comes up.
    if (vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_TAB) return false;
    // Keys are taken whole while the field has the focus (letters come as WM_CHAR).
    if (msg.message == WM_KEYUP) return true;
    switch (vk) {
        case VK_LEFT: caret_ = PrevChar(caret_); break;
        case VK_RIGHT: caret_ = NextChar(caret_); break;
        case VK_HOME: caret_ = 0; break;
        case VK_END: caret_ = text_.size(); break;
        case VK_BACK:
            if (!readOnly_ && caret_ > 0) {
                const size_t from = PrevChar(caret_);
                text_.erase(from, caret_ - from);
                caret_ = from;
            }
            break;
        case VK_DELETE:
            if (!readOnly_ && caret_ < text_.size()) text_.erase(caret_, NextChar(caret_) - caret_);
            break;
        default: break;
    }
    return true;
}

void EditField::Draw(Painter& p, const RECT& r, bool focused, bool enabled) const {
    p.Fill(r, enabled && !readOnly_ ? kWhiteRgb : kFaceRgb);
    p.Sunken(r);
    const RECT inner{r.left + 3, r.top + 2, r.right - 3, r.bottom - 2};
    const int y = r.top + (r.Height() - Painter::kFontPixels) / 2;
    const Composition& comp = GetComposition();
    const bool composing = focused && !comp.textCp932.empty();
    const std::string before = text_.substr(0, caret_);
    const std::string shown = composing ? before + comp.textCp932 + text_.substr(caret_) : text_;
    const size_t caretAt = composing ? caret_ + size_t(comp.cursor) : caret_;
    // Scrolled so that the caret stays in view.
    const int caretX = p.TextWidth(std::string_view(shown).substr(0, caretAt));
    // With 100 pixels inside and the caret at 130, the text shifts left by 32, leaving the caret
    // at 98.
    const int scroll = std::max(0, caretX - (inner.Width() - 2));
    const int x = inner.left - scroll;
    p.Text(x, y, shown, enabled ? kBlackRgb : kShadowRgb, inner);
    if (composing) {
        const int from = x + p.TextWidth(before);
        const int to = from + p.TextWidth(comp.textCp932);
        p.Fill(RECT{std::max(from, int(inner.left)), y + Painter::kFontPixels, std::min(to, int(inner.right)),
                    y + Painter::kFontPixels + 1},
               kBlackRgb);
    }
    if (focused) p.Fill(RECT{x + caretX, y, x + caretX + 1, y + Painter::kFontPixels}, kBlackRgb);
}

// ---- the overlay -------------------------------------------------------------

DialogOverlay::DialogOverlay(Dialog& dialog, std::function<void(Painter&)> draw)
    : dialog_(dialog), draw_(std::move(draw)) {
    // The window system is given this object's address, so the destructor has to take it back; the
    // dialog is held by reference and must outlive the overlay.
    WindowSystem::Get().PushOverlay(this);
}

DialogOverlay::~DialogOverlay() { WindowSystem::Get().PopOverlay(this); }

void DialogOverlay::Draw(WindowImage image) {
    if (TopDialog() != &dialog_ || !draw_) return;
    Painter p(image);
    draw_(p);
}

RECT DialogOverlay::Bounds() const { return dialog_.Bounds(); }

}  // namespace plat::ui
