/*
 * Keeps a message window's frame picture and a text layer of the same size, and copies both into a
 * target surface while the window is visible. LoadParts has to succeed first: it sets created,
 * which opening, moving, hiding and drawing all check. DrawOnto reads created, frameOpen, shown
 * and the position, so the methods change those fields before they ask for a repaint. Requests in
 * window coordinates are shifted by the position, clipped to the picture and handed to the host.
 * DrawText changes the layer alone; the caller asks for the repaint.
 */
#include "textwnd/MsgWndFrame.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "graphics/GameFont.h"
#include "graphics/GfxPackFile.h"
#include "graphics/Surface.h"
#include "io/GameAppSettings.h"
#include "textwnd/MsgWndHost.h"

namespace {

constexpr int kQuiet = 1;
constexpr int kLoud = 0;
constexpr const char* kFaceUnderlay = "FW000.gg2";

// A rectangle wholly outside the picture comes out inverted: left 700, right 800 becomes left 700,
// right 640. RepaintScreen therefore tests IsEmpty on the result.
plat::RECT Clipped(plat::RECT r) {
    return plat::RECT{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, CSysScreen::kWidth),
                      std::min(r.bottom, CSysScreen::kHeight)};
}

// The bounding box of both, so it also covers whatever lies between two rectangles that do not
// touch.
plat::RECT Union(const plat::RECT& a, const plat::RECT& b) {
    return plat::RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                      std::max(a.bottom, b.bottom)};
}

plat::RECT Intersection(const plat::RECT& a, const plat::RECT& b) {
    return plat::RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                      std::min(a.bottom, b.bottom)};
}

}  // namespace

// The field initialisers have already run here, so the request holds size 16, bold, not italic. It
// copies the font entry; a later change of the settings reaches the font through RebuildFont.
CMsgWndFrame::CMsgWndFrame(CMsgWndHost* host) : CMsgWndScreen(host) { fontRequest = CurrentFontRequest(); }

CMsgWndFrame::~CMsgWndFrame() {
    // The panel's planes point into the pictures below: let it go of them first.
    CSysScreen::Reset();
}

// ---- pictures ----

void CMsgWndFrame::DropPictures() {
    textLayer.reset();
    frameImg.reset();
    part1Img.reset();
    part2Img.reset();
}

bool CMsgWndFrame::LoadParts(const char* frameName, const char* part1Name, const char* hitMaskName,
                             const char* part2Name) {
    // Read before the flags are cleared and the position goes to (0, 0); the repaint further down
    // needs the old area.
    const bool wasShown = created && frameOpen && shown;
    const plat::RECT oldRect{x, y, x + width, y + height};
    // The panel's planes and pointers refer to the old pictures; it closes with
    // them so nothing is drawn into a picture that is gone.
    CSysScreen::Reset();
    SetFrame(nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr);
    DropPictures();
    // Cleared before the first load, so each failure return below leaves a window that cannot be
    // opened, moved or drawn.
    created = frameOpen = shown = 0;

    CGfxPackFile* pack = MsgHost().GetGfxPack();
    if (!pack || !frameName) return false;
    frameImg.reset(pack->LoadImage(frameName, kLoud));
    if (!frameImg) return false;
    if (part1Name) {
        part1Img.reset(pack->LoadImage(part1Name, kLoud));
        if (!part1Img) {
            DropPictures();
            return false;
        }
    }
    if (part2Name) {
        part2Img.reset(pack->LoadImage(part2Name, kLoud));
        if (!part2Img) {
            DropPictures();
            return false;
        }
    }
    x = y = homeX = homeY = 0;
    SetPosition(0, 0);
    // The frame image sets the window's size; the text layer is made to match, so DrawOnto can use
    // one source rectangle for both.
    const CSurfaceSize size = frameImg->GetSize();
    width = size.cx;
    height = size.cy;

    // Built in a local and moved into place once both the colour and the alpha plane exist, so
    // textLayer is never half made.
    auto layer = std::make_unique<CSurface>();
    if (!layer->CreateBlack32(width, height, true) || !layer->AllocAlpha(width, height, true)) {
        DropPictures();
        return false;
    }
    textLayer = std::move(layer);

    // The flags are still zero, so DrawOnto skips this window and the repaint uncovers what was
    // behind it.
    if (wasShown) RepaintScreen(oldRect);
    SetFrame(frameName, frameImg.get(), width, height, part1Img.get(), hitMaskName, part2Img.get());
    created = 1;
    return true;
}

// ---- open, close, show, move ----

void CMsgWndFrame::OpenFrame() {
    if (!created || frameOpen) return;
    frameOpen = shown = 1;
    CMsgWndScreen::Open();
    CMsgWndScreen::OnOpening();
    RepaintWindow();
}

void CMsgWndFrame::CloseFrame() {
    if (!created || !frameOpen) return;
    // Cleared before the repaint so that DrawOnto leaves the window out; the position and size
    // stay, so the repaint still covers its area.
    frameOpen = shown = 0;
    CMsgWndScreen::OnClosing();
    RepaintWindow();
}

bool CMsgWndFrame::ShowHide(bool hide, bool repaint) {
    if (!created || !frameOpen) return false;
    // Nothing to do when the window is already in the wanted state; true is returned for a real
    // change alone.
    if (hide == (shown == 0)) return false;
    shown = hide ? 0 : 1;
    if (repaint) RepaintWindow();
    return true;
}

void CMsgWndFrame::SetHidden(bool hide) {
    // The capture goes back before the window disappears, even if it was hidden already. No
    // repaint is made here; that is left to the caller.
    if (hide) ReleaseHeldCapture();
    ShowHide(hide, false);
}

void CMsgWndFrame::Move(int32_t newX, int32_t newY) {
    if (!created) return;
    const plat::RECT before{x, y, x + width, y + height};
    // A window 100 wide moved from x 10 to x 50 repaints 10 to 150 in one go, which erases the old
    // place and draws the new one. The position must be stored before that repaint, because
    // DrawOnto reads it.
    const plat::RECT after{newX, newY, newX + width, newY + height};
    x = homeX = newX;
    y = homeY = newY;
    SetPosition(newX, newY);
    RepaintScreen(Union(before, after));
}

// ---- repaints ----

void CMsgWndFrame::RepaintScreen(plat::RECT rect) {
    rect = Clipped(rect);
    if (!rect.IsEmpty()) MsgHost().Repaint(rect);
}

void CMsgWndFrame::InvalidateScreenRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    RepaintScreen(plat::RECT{left + x, top + y, right + x, bottom + y});
}

void CMsgWndFrame::RepaintRect(int32_t rx, int32_t ry, int32_t w, int32_t h) {
    InvalidateScreenRect(rx, ry, rx + w, ry + h);
}

void CMsgWndFrame::RepaintWindow() { RepaintRect(0, 0, width, height); }

void CMsgWndFrame::DrawOnto(CSurface* target, plat::POINT origin, const plat::RECT& rect) {
    // A window that is sliding is drawn even while shown is 0.
    if (!target || !created || !frameOpen || !(shown || sliding)) return;
    const plat::RECT window{x, y, x + width, y + height};
    const plat::RECT wanted{origin.x, origin.y, origin.x + rect.Width(), origin.y + rect.Height()};
    const plat::RECT both = Intersection(window, wanted);
    if (both.IsEmpty()) return;
    // The visible part in the window's own coordinates: with the window at x 100, 200 wide, and 0
    // to 150 wanted, the overlap is 100 to 150 and the source columns are 0 to 50.
    const plat::RECT inWindow{both.left - x, both.top - y, both.right - x, both.bottom - y};
    const plat::POINT at{both.left, both.top};
    // The frame goes down first so that the text lies on top of it.
    if (frameImg) target->CopyTransparent(nullptr, at, frameImg.get(), &inWindow);
    if (textLayer) target->CopyTransparent(nullptr, at, textLayer.get(), &inWindow);
}

// ---- text and font ----

int32_t CMsgWndFrame::DrawText(int32_t atX, int32_t atY, const char* text) {
    if (!textLayer || !text) return 0;
    return textLayer->DrawTextAA(atX, atY, textColour, shadowColour, GetFont(), fontSize, text, shadow != 0);
}

CMsgWndFrame::FontRequest CMsgWndFrame::CurrentFontRequest() const {
    return FontRequest{*MsgHost().Settings().GetFontEntry0(), fontSize, bold != 0, italic != 0};
}

std::unique_ptr<plat::Font> CMsgWndFrame::MakeFont(const FontRequest& request) {
    return CreateGameFont(request.entry, request.size, request.bold, request.italic);
}

plat::Font* CMsgWndFrame::GetFont() const {
    // The request is dropped after one attempt, even if no font came out of it; from then on null
    // is returned until RebuildFont succeeds. Changes made by SetFontStyle without a rebuild do
    // not alter a waiting request.
    if (fontRequest) {
        font = MakeFont(*fontRequest);
        fontRequest.reset();
    }
    return font.get();
}

bool CMsgWndFrame::RebuildFont() {
    std::unique_ptr<plat::Font> made = MakeFont(CurrentFontRequest());
    // On failure the old font, or a request still waiting, stays in use.
    if (!made) return false;
    font = std::move(made);
    fontRequest.reset();
    return true;
}

void CMsgWndFrame::SetFontStyle(int32_t which, int32_t value, int32_t rebuild) {
    // 0 is bold, 1 italic, 2 shadow. A call that repeats the current value returns before the
    // rebuild, even with rebuild set to 1. The shadow takes effect without a new font, since
    // DrawText reads it at each call.
    uint8_t* flag = which == 0 ? &bold : which == 1 ? &italic : which == 2 ? &shadow : nullptr;
    if (!flag || int32_t(*flag) == value) return;
    *flag = uint8_t(value);
    if (rebuild == 1) RebuildFont();
}

void CMsgWndFrame::SetFontStyleBits(int32_t bits) {
    if (!created) return;
    // Bit 0 is bold, bit 1 italic, bit 2 shadow: 5 gives bold with shadow, not italic.
    bold = bits & 1;
    italic = (bits >> 1) & 1;
    shadow = (bits >> 2) & 1;
    RebuildFont();
}

void CMsgWndFrame::SetFontSize(int32_t size) {
    if (!created) return;
    fontSize = size;
    RebuildFont();
}

void CMsgWndFrame::SetColour(int32_t slot, plat::COLORREF colour) {
    switch (slot) {
        case 0: textColour = colour; break;
        case 1: shadowColour = colour; break;
        case 2: colour2 = colour; break;
        default: break;
    }
}

void CMsgWndFrame::SetColourRGB(int32_t slot, uint8_t r, uint8_t g, uint8_t b) {
    SetColour(slot, plat::Rgb(r, g, b));
}

// ---- character names ----

void CMsgWndFrame::SetCharName(int32_t slot, const char* text) {
    if (!created || slot < 0 || slot >= kNameSlotCount) return;
    std::unique_ptr<char[]>& name = charNames[size_t(slot)];
    if (!text) {
        name.reset();
        return;
    }
    // An unchanged name keeps its buffer, so pointers from GetCharName stay valid; a different or
    // null text frees it and they dangle.
    if (name && std::strcmp(name.get(), text) == 0) return;
    const size_t length = std::strlen(text);
    // make_unique zeroes the array, so the last byte already ends the string and the copy below
    // can leave it out.
    auto copy = std::make_unique<char[]>(length + 1);
    std::memcpy(copy.get(), text, length);
    name = std::move(copy);
}

const char* CMsgWndFrame::GetCharName(int32_t slot) const {
    return slot >= 0 && slot < kNameSlotCount ? charNames[size_t(slot)].get() : nullptr;
}

// ---- face pictures ----

bool CMsgWndFrame::DrawFacePicture(int32_t id, int32_t atX, int32_t atY, CSurface* target, bool repaint) {
    if (!target) return false;
    // An id outside 0 to 4095 falls back to picture 0 instead of failing.
    if (id < 0 || id >= kFaceIdLimit) id = 0;
    CGfxPackFile* pack = MsgHost().GetGfxPack();
    if (!faceCache) {
        if (!pack) return false;
        char name[32];
        // Id 7 gives "FW007.gg2", or "FW007B.gg2" when the variant is 1. Three digits are a
        // minimum, so 1234 gives "FW1234.gg2".
        std::snprintf(name, sizeof name,
                      MsgHost().Settings().facePictureVariant == 1 ? "FW%03dB.gg2" : "FW%03d.gg2", int(id));
        faceCache.reset(pack->LoadImage(name, kQuiet));
        if (!faceCache) return false;
    }
    const CSurfaceSize size = faceCache->GetSize();
    const plat::RECT faceRect{0, 0, size.cx, size.cy};
    const plat::POINT at{atX, atY};
    // The underlay is optional: a game without it draws the face alone.
    if (pack) {
        std::unique_ptr<CSurface> underlay(pack->LoadImage(kFaceUnderlay, kQuiet));
        // The underlay is copied with the face's rectangle, not its own size, and before the face
        // so that it lies beneath.
        if (underlay) target->CopyWithAlpha(at, underlay.get(), &faceRect);
    }
    target->CopyWithAlpha(at, faceCache.get(), &faceRect);
    if (repaint) RepaintRect(atX, atY, size.cx, size.cy);
    // Dropped after each drawing. The cache is not keyed by id, so a picture left here would be
    // drawn for the next id as well.
    faceCache.reset();
    return true;
}
