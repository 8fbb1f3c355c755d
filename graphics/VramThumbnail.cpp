// Thumbnails of saved games: the picture of a slot shrunk to 96x72.
#include <cstring>

#include "graphics/Surface.h"
#include "graphics/VramManager.h"

void CVramManager::GrabThumbnail(uint8_t* buffer, int32_t slot) {
    if (!buffer) return;
    // Only -1 is translated; other numbers are slot numbers as everywhere else
    // (taken modulo 128, a negative one is empty and gives a black picture).
    ThumbnailFromSurface(buffer, GetSlot(slot == -1 ? displayedSlot : slot));
}

void CVramManager::ThumbnailFromSurface(uint8_t* buffer, const CSurface* surface) {
    if (!buffer) return;
    const size_t rowBytes = size_t(kThumbWidth) * 3;
    std::memset(buffer, 0, rowBytes * kThumbHeight);
    if (!displayOn || !surface) return;
    CSurface small;
    if (!small.Create32(kThumbWidth, kThumbHeight, true)) return;
    // The slot's screen area from its corner; the display origin plays no part.
    small.StretchFrom(surface, 0, 0, kScreenWidth, kScreenHeight, 0, 0, kThumbWidth, kThumbHeight);
    for (int32_t row = 0; row < kThumbHeight; ++row) {
        const uint8_t* src = small.GetBits() + int64_t(row) * small.GetStride();
        uint8_t* dst = buffer + size_t(row) * rowBytes;
        for (int32_t col = 0; col < kThumbWidth; ++col) std::memcpy(dst + col * 3, src + col * 4, 3);
    }
}
