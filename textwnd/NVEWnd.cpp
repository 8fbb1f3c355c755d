/*
 * Keeps a pop-up window's position, size and pictures in step and paints the result. LoadFrame
 * takes one of two paths: a background picture is copied straight into the back buffer, while a
 * sheet is first tiled into a framed background that is then copied there. Paint reads just the
 * finished back buffer, so a new size in sheet mode has to rebuild both surfaces. When a step
 * fails, the surfaces that depend on it stay null, and Paint takes a null back buffer as nothing
 * to show.
 */
#include "textwnd/NVEWnd.h"

#include <algorithm>

#include "graphics/GfxPackFile.h"
#include "graphics/Surface.h"
#include "platform/gfx/DC.h"

CNVEWnd::CNVEWnd(CGfxPackFile* pictures) : pictures(pictures) {}

CNVEWnd::~CNVEWnd() = default;

// MoveTo accepts this move even for a fixed window, because the target is the home position
// itself.
void CNVEWnd::ReturnHomeIfFixed() {
    if (!movable && (x != homeX || y != homeY)) MoveTo(homeX, homeY);
}

void CNVEWnd::SetMovable(bool on) {
    movable = on ? 1 : 0;
    ReturnHomeIfFixed();
}

void CNVEWnd::SetHomePosition(int32_t newX, int32_t newY) {
    homeX = newX;
    homeY = newY;
    ReturnHomeIfFixed();
}

// A refused move changes neither coordinate, so a fixed window can't end up half moved.
void CNVEWnd::MoveTo(int32_t newX, int32_t newY) {
    if (!movable && (newX != homeX || newY != homeY)) return;
    x = newX;
    y = newY;
}

// Cuts to whole cells first and then applies the minimum: 100 becomes 96, while 30 becomes 16 and
// is raised to 48. The minimum is itself a multiple of the cell, so the result stays one.
int32_t CNVEWnd::FramedWidth(int32_t w) { return std::max(w - w % kCellWidth, kMinFramedWidth); }

int32_t CNVEWnd::FramedHeight(int32_t h) { return std::max(h - h % kCellHeight, kMinFramedHeight); }

void CNVEWnd::ApplySize(int32_t w, int32_t h) {
    switch (frameKind) {
        case kFrameSheet:
            width = FramedWidth(w);
            height = FramedHeight(h);
            // The order matters: the back buffer is copied from the framed background, so that has
            // to be built at the new size first.
            BuildFramedBackground();
            RebuildBackBuffer();
            break;
        case kFrameBackground:
            // The background picture decides the size.
            break;
        default:
            width = w;
            height = h;
            break;
    }
}

void CNVEWnd::SetSize(int32_t w, int32_t h) { ApplySize(w, h); }

std::unique_ptr<CSurface> CNVEWnd::LoadPicture(const char* name) const {
    if (!pictures || !name) return nullptr;
    return std::unique_ptr<CSurface>(pictures->LoadImage(name, 0));
}

bool CNVEWnd::LoadFrame(int32_t kind, const char* name) {
    // Everything is dropped before the load, so a missing picture leaves kFrameNone, no surfaces
    // and an empty text rectangle. The width and height keep their old values.
    background.reset();
    frameSheet.reset();
    framedBackground.reset();
    backBuffer.reset();
    textRect = plat::RECT{};
    frameKind = kFrameNone;
    std::unique_ptr<CSurface> picture = LoadPicture(name);
    if (!picture) return false;
    if (kind == kFrameBackground) {
        width = picture->GetSize().cx;
        height = picture->GetSize().cy;
        background = std::move(picture);
        frameKind = kFrameBackground;
        RebuildBackBuffer();
    } else {
        frameSheet = std::move(picture);
        frameKind = kFrameSheet;
        // ApplySize switches on frameKind, so the kind has to be set by now. It fits the present
        // size to the cells; a window still at 0 x 0 becomes 48 x 40.
        ApplySize(width, height);
    }
    return true;
}

void CNVEWnd::BuildFramedBackground() {
    framedBackground.reset();
    if (!frameSheet || width <= 0 || height <= 0) return;
    // Frame pictures load as 32-bit surfaces (the picture loader converts palette
    // pictures), so the background is 32-bit as well.
    auto surface = std::make_unique<CSurface>();
    if (!surface->Create32(width, height, true)) return;
    const int32_t cw = kCellWidth, ch = kCellHeight;
    auto cell = [&](int32_t col, int32_t row, int32_t dx, int32_t dy, int32_t w, int32_t h) {
        const plat::RECT src{col * cw, row * ch, col * cw + w, row * ch + h};
        plat::RECT written;
        surface->Copy(&written, plat::POINT{dx, dy}, frameSheet.get(), &src);
    };
    // Sizes are whole cells, so every tile is a whole cell.
    for (int32_t y = ch; y < height - ch; y += ch) {
        for (int32_t x = cw; x < width - cw; x += cw) cell(1, 1, x, y, cw, ch);
        cell(0, 1, 0, y, cw, ch);
        cell(2, 1, width - cw, y, cw, ch);
    }
    // The top and bottom edges leave out the corner columns, which are drawn last. At a width of
    // 48 this loop runs once, at x = 16.
    for (int32_t x = cw; x < width - cw; x += cw) {
        cell(1, 0, x, 0, cw, ch);
        cell(1, 2, x, height - ch, cw, ch);
    }
    cell(0, 0, 0, 0, cw, ch);
    cell(2, 0, width - cw, 0, cw, ch);
    cell(0, 2, 0, height - ch, cw, ch);
    cell(2, 2, width - cw, height - ch, cw, ch);
    framedBackground = std::move(surface);
}

void CNVEWnd::RebuildBackBuffer() {
    backBuffer.reset();
    const CSurface* source = frameKind == kFrameSheet ? framedBackground.get() : background.get();
    textRect = plat::RECT{};
    if (!source || width <= 0 || height <= 0) return;
    auto buffer = std::make_unique<CSurface>();
    if (!buffer->Create32(width, height, true)) return;
    const plat::RECT all{0, 0, width, height};
    plat::RECT written;
    buffer->Copy(&written, plat::POINT{0, 0}, source, &all);
    backBuffer = std::move(buffer);
    // A framed window of 96 x 60 gets the text rectangle 16, 20, 80, 40: one cell is kept free on
    // each side.
    textRect = frameKind == kFrameSheet
                   ? plat::RECT{kCellWidth, kCellHeight, width - kCellWidth, height - kCellHeight}
                   : all;
}

void CNVEWnd::Paint(plat::DC* dc) const {
    if (!shown || !backBuffer || dc == nullptr) return;
    const plat::RECT all{0, 0, width, height};
    backBuffer->BltToDC(dc, &all, plat::POINT{x, y});
}
