#include "textwnd/NVEWnd.h"

#include <algorithm>

#include "graphics/GfxPackFile.h"
#include "graphics/Surface.h"

CNVEWnd::CNVEWnd(CGfxPackFile* pictures) : pictures(pictures) {}

CNVEWnd::~CNVEWnd() = default;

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

void CNVEWnd::MoveTo(int32_t newX, int32_t newY) {
    if (!movable && (newX != homeX || newY != homeY)) return;
    x = newX;
    y = newY;
}

int32_t CNVEWnd::FramedWidth(int32_t w) { return std::max(w - w % kCellWidth, kMinFramedWidth); }

int32_t CNVEWnd::FramedHeight(int32_t h) { return std::max(h - h % kCellHeight, kMinFramedHeight); }

void CNVEWnd::ApplySize(int32_t w, int32_t h) {
    switch (frameKind) {
        case kFrameSheet:
            width = FramedWidth(w);
            height = FramedHeight(h);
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
    background.reset();
    frameSheet.reset();
    frameKind = kFrameNone;
    std::unique_ptr<CSurface> picture = LoadPicture(name);
    if (!picture) return false;
    if (kind == kFrameBackground) {
        width = picture->GetSize().cx;
        height = picture->GetSize().cy;
        background = std::move(picture);
        frameKind = kFrameBackground;
    } else {
        frameSheet = std::move(picture);
        frameKind = kFrameSheet;
        ApplySize(width, height);
    }
    return true;
}
