// Screenshot pictures: the copy of the game's picture a screen save works on, an
// overlay laid over one of its corners (plainly or through a mask), and the
// 24-bit BMP file it is written as.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CSurface;

namespace shot_image {

// A 32-bit copy (with a mask plane) of the whole picture; null without a picture,
// for an empty one or when memory runs out.
std::unique_ptr<CSurface> CopySurface(const CSurface* picture);

// Where an overlay of w x h goes on a W x H picture: corner 0 lower left, 1 lower
// right, 3 upper right, anything else upper left. The overlay may reach outside.
struct Position {
    int32_t x = 0;
    int32_t y = 0;
};
Position GetOverlayPosition(int32_t pictureWidth, int32_t pictureHeight, int32_t overlayWidth,
                            int32_t overlayHeight, int corner);
Position GetOverlayPosition(const CSurface* picture, const CSurface* overlay, int corner);

// One blue, green or red byte of a masked blend: d + ((10 (s - d) m / 255) + 5) / 10,
// every division truncating toward zero.
uint8_t BlendByte(uint8_t d, uint8_t s, uint8_t m);

// A copy of the picture with the overlay's top-left corner at (x, y). Only the
// overlay's pixels that land inside the picture (and, with a mask, lie inside the
// mask) take part. Without a mask every overlay pixel whose 32-bit value is not 0
// replaces the picture's; with one, each colour byte is blended by the mask's byte
// at the same place and the fourth byte is kept. Null when the picture cannot be
// copied.
std::unique_ptr<CSurface> BlendOverlay(const CSurface* picture, int32_t x, int32_t y, const CSurface* overlay,
                                       const CSurface* mask);

// The top-down 32-bit rows in bottom-up order.
std::vector<uint8_t> FlipRows32(const uint8_t* bits, int32_t stride, int32_t width, int32_t height);
// 32-bit rows as 24-bit rows (blue, green, red), each padded with zeros to a
// multiple of 4 bytes.
std::vector<uint8_t> Pack32To24(const uint8_t* rows32, int32_t width, int32_t height);
// Bytes of one 24-bit row with its padding.
int64_t BmpRowBytes(int32_t width);

// The picture as a 24-bit bottom-up BMP file (file header, 40-byte info header,
// pixels). The folder of the path is made first; the file is written beside its
// place and renamed over it once complete, so an old file is replaced whole or
// not at all. False when the picture is missing or anything could not be written.
bool WriteBmpFile(const std::string& path, const CSurface* picture);
// Makes the folders of a file path (everything before its last '/').
bool CreateFolderForFile(const std::string& path);

}  // namespace shot_image
