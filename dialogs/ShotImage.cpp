/*
 * Copies a game picture, lays an overlay on it and writes the result as a 24-bit BMP. BlendOverlay
 * works on 32-bit copies from CopySurface, so the surfaces passed in stay unchanged and the caller
 * owns the new one; GetOverlayPosition supplies the corner coordinates it takes. WriteBmpFile then
 * sends the pixels through FlipRows32 and Pack32To24, in that order, because packing expects rows
 * without gaps between them. Failures come back as null or false.
 */
#include "dialogs/ShotImage.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "graphics/Surface.h"
#include "io/FileUtil.h"

namespace shot_image {

namespace {

// Stores the low 16 bits with the lowest byte first, the order BMP headers use, whatever the
// machine's own byte order.
void PutU16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// A write may take only part of the data, so the loop goes on from where it stopped. An
// interrupted call is repeated; a result of 0 counts as failure, since retrying it could loop
// forever.
bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// The offsets are 64-bit so that y times the stride cannot overflow. The caller must keep x and y
// inside a 32-bit surface.
uint32_t PixelAt(const CSurface& s, int32_t x, int32_t y) {
    const uint8_t* p = s.GetBits() + int64_t(y) * s.GetStride() + int64_t(x) * 4;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

std::unique_ptr<CSurface> CopySurface(const CSurface* picture) {
    if (picture == nullptr) return nullptr;
    const CSurfaceSize size = picture->GetSize();
    if (size.cx <= 0 || size.cy <= 0) return nullptr;
    std::unique_ptr<CSurface> copy(new (std::nothrow) CSurface);
    if (!copy || !copy->Create32(size.cx, size.cy, false)) return nullptr;
    const plat::RECT all{0, 0, size.cx, size.cy};
    plat::RECT written{};
    copy->Copy(&written, plat::POINT{0, 0}, picture, &all);
    // An empty written rectangle means that Copy drew nothing, so the blank surface is dropped
    // instead of being passed on as a picture.
    if (written.IsEmpty()) return nullptr;
    return copy;
}

// For a 640 x 480 picture and a 100 x 50 overlay, corner 1 gives (540, 430). An overlay larger
// than the picture gives negative coordinates, which BlendOverlay clips.
Position GetOverlayPosition(int32_t w, int32_t h, int32_t ow, int32_t oh, int corner) {
    switch (corner) {
        case 0: return Position{0, h - oh};
        case 1: return Position{w - ow, h - oh};
        case 3: return Position{w - ow, 0};
        default: return Position{0, 0};
    }
}

Position GetOverlayPosition(const CSurface* picture, const CSurface* overlay, int corner) {
    if (picture == nullptr || overlay == nullptr) return Position{};
    const CSurfaceSize p = picture->GetSize(), o = overlay->GetSize();
    return GetOverlayPosition(p.cx, p.cy, o.cx, o.cy, corner);
}

// Works in tenths so that adding 5 rounds the step. With d = 100, s = 200, m = 128, scaled is 501
// and the step 50, giving 150. Downwards, d = 200 and s = 100 give scaled -501 and step -49, so
// 151: the added 5 always pulls upwards.
uint8_t BlendByte(uint8_t d, uint8_t s, uint8_t m) {
    const int32_t scaled = 10 * (int32_t(s) - int32_t(d)) * int32_t(m) / 255;
    return uint8_t(int32_t(d) + (scaled + 5) / 10);
}

std::unique_ptr<CSurface> BlendOverlay(const CSurface* picture, int32_t x, int32_t y, const CSurface* overlay,
                                       const CSurface* mask) {
    std::unique_ptr<CSurface> result = CopySurface(picture);
    if (!result) return nullptr;
    // The overlay and the mask are read as 32-bit pictures whatever they were made as.
    std::unique_ptr<CSurface> over = CopySurface(overlay);
    // With no overlay to lay on, the plain copy is the result; null is kept for a picture that
    // cannot be copied.
    if (!over) return result;
    std::unique_ptr<CSurface> maskCopy = CopySurface(mask);
    const CSurfaceSize size = result->GetSize();
    CSurfaceSize area = over->GetSize();
    // The smaller of the two sizes bounds the loops, so neither the overlay nor the mask is read
    // past its edge.
    if (maskCopy) {
        area.cx = std::min(area.cx, maskCopy->GetSize().cx);
        area.cy = std::min(area.cy, maskCopy->GetSize().cy);
    }
    // Overlay coordinates whose place lies inside the picture, in 64 bits.
    const int64_t firstX = std::max<int64_t>(0, -int64_t(x)), firstY = std::max<int64_t>(0, -int64_t(y));
    // At x = 600 on a 640 wide picture, a 100 wide overlay ends at column 40; at x = -3 it starts
    // at column 3, which lands on picture column 0.
    const int64_t endX = std::min<int64_t>(area.cx, int64_t(size.cx) - x);
    const int64_t endY = std::min<int64_t>(area.cy, int64_t(size.cy) - y);
    for (int64_t oy = firstY; oy < endY; ++oy) {
        uint8_t* d = result->GetBits() + (oy + y) * result->GetStride() + (firstX + x) * 4;
        for (int64_t ox = firstX; ox < endX; ++ox, d += 4) {
            const uint8_t* s = over->GetBits() + oy * over->GetStride() + ox * 4;
            if (!maskCopy) {
                // The test covers the fourth byte too: a black pixel is skipped only if that byte
                // is also 0.
                if (PixelAt(*over, int32_t(ox), int32_t(oy)) != 0) std::memcpy(d, s, 4);
                continue;
            }
            const uint8_t* m = maskCopy->GetBits() + oy * maskCopy->GetStride() + ox * 4;
            for (int c = 0; c < 3; ++c) d[c] = BlendByte(d[c], s[c], m[c]);
        }
    }
    return result;
}

std::vector<uint8_t> FlipRows32(const uint8_t* bits, int32_t stride, int32_t width, int32_t height) {
    const size_t rowBytes = size_t(width) * 4;
    std::vector<uint8_t> out(rowBytes * size_t(height));
    for (int32_t row = 0; row < height; ++row)
        std::memcpy(out.data() + size_t(height - 1 - row) * rowBytes, bits + int64_t(row) * stride, rowBytes);
    return out;
}

// Rounds up to a multiple of 4: width 5 has 15 colour bytes and gives 16, width 4 has 12 and stays
// 12.
int64_t BmpRowBytes(int32_t width) { return (int64_t(width) * 3 + 3) / 4 * 4; }

std::vector<uint8_t> Pack32To24(const uint8_t* rows32, int32_t width, int32_t height) {
    const int64_t rowBytes = BmpRowBytes(width);
    // The zero fill is what makes the padding bytes zero; the loop writes only the colour bytes.
    std::vector<uint8_t> out(size_t(rowBytes * height), 0);
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* s = rows32 + int64_t(row) * width * 4;
        uint8_t* d = out.data() + row * rowBytes;
        for (int32_t x = 0; x < width; ++x, s += 4, d += 3) std::memcpy(d, s, 3);
    }
    return out;
}

bool CreateFolderForFile(const std::string& path) {
    const size_t slash = path.rfind('/');
    // A bare file name or a file directly under the root has no folder to make.
    if (slash == std::string::npos || slash == 0) return true;
    return CreateDirectoryPath(path.substr(0, slash).c_str()) != 0;
}

bool WriteBmpFile(const std::string& path, const CSurface* picture) {
    if (picture == nullptr || picture->GetBitsPerPixel() != 32 || path.empty()) return false;
    const CSurfaceSize size = picture->GetSize();
    if (size.cx <= 0 || size.cy <= 0) return false;
    std::vector<uint8_t> pixels;
    try {
        const std::vector<uint8_t> flipped =
            FlipRows32(picture->GetBits(), picture->GetStride(), size.cx, size.cy);
        pixels = Pack32To24(flipped.data(), size.cx, size.cy);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Keeps the total size, 54 header bytes plus the pixels, within the header's 32-bit field.
    if (pixels.size() > UINT32_MAX - 54) return false;
    const uint32_t n = uint32_t(pixels.size());
    // Fields not set below stay 0, among them the compression field, where 0 means uncompressed.
    uint8_t header[54] = {'B', 'M'};
    PutU32(header + 2, 54 + n);
    PutU32(header + 10, 54);
    PutU32(header + 14, 40);
    PutU32(header + 18, uint32_t(size.cx));
    PutU32(header + 22, uint32_t(size.cy));  // positive: rows bottom-up
    PutU16(header + 26, 1);
    PutU16(header + 28, 24);
    PutU32(header + 34, n);

    if (!CreateFolderForFile(path)) return false;
    // Being in the same folder keeps both names on one file system, which rename needs to replace
    // the old file in one step.
    const std::string part = path + ".part";
    const int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, header, sizeof header) && WriteAll(fd, pixels.data(), pixels.size());
    // The data is flushed before the rename, so the final name does not come to stand for
    // unwritten contents. The call stands before && so that it runs even after a failed write, as
    // does close below, which frees the descriptor.
    ok = (fsync(fd) == 0) && ok;
    ok = (close(fd) == 0) && ok;
    if (ok && rename(part.c_str(), path.c_str()) == 0) return true;
    unlink(part.c_str());
    return false;
}

}  // namespace shot_image
