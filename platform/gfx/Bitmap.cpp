/*
 * Manages the pixel memory and colour tables of bitmaps, converts between colours and stored pixel
 * values, and keeps clip rectangles disjoint. The Create calls go through Bitmap::Allocate, which
 * empties the bitmap, gets a zeroed plane from Storage and only then fills in the geometry.
 * Attach32 sets the same fields over borrowed memory and leaves the storage empty. Pixel access
 * goes through bits_ in both cases, so it does not depend on who owns the memory.
 */
#include "platform/gfx/Bitmap.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace plat {

namespace {

// From this size on a plane is mapped on its own (a 640x480 picture is 1.2 MB, its
// mask 38 KB); smaller ones come from the heap.
constexpr size_t kMappedBytes = 64 * 1024;

}  // namespace

// Pointer, size and mapped flag travel together, because Release needs all three to choose between
// munmap and free. The source is left empty, so its destructor frees nothing.
Bitmap::Storage& Bitmap::Storage::operator=(Storage&& other) noexcept {
    if (this == &other) return *this;
    Release();
    data_ = std::exchange(other.data_, nullptr);
    bytes_ = std::exchange(other.bytes_, 0);
    mapped_ = std::exchange(other.mapped_, false);
    return *this;
}

bool Bitmap::Storage::Allocate(size_t bytes) {
    Release();
    if (bytes == 0) return false;
    // The limit itself is mapped: 128 x 128 at 32 bits is exactly 65536 bytes. Both branches give
    // zeroed memory, which the Create calls rely on for their black pixels.
    if (bytes >= kMappedBytes) {
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return false;
        data_ = static_cast<uint8_t*>(p);
        mapped_ = true;
    } else {
        data_ = static_cast<uint8_t*>(std::calloc(bytes, 1));
        if (!data_) return false;
        mapped_ = false;
    }
    bytes_ = bytes;
    return true;
}

void Bitmap::Storage::Release() {
    // Makes a second Release harmless; Allocate, the move and the destructor all call it without
    // asking first.
    if (!data_) return;
    if (mapped_)
        munmap(data_, bytes_);
    else
        std::free(data_);
    data_ = nullptr;
    bytes_ = 0;
    mapped_ = false;
}

Bitmap::Bitmap(Bitmap&& other) noexcept { *this = std::move(other); }

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
    if (this == &other) return *this;
    // Has to be asked before storage_ is moved, which empties the other side. An owned plane is
    // then found through the new storage, while an attached view only hands over its borrowed
    // pointer.
    const bool owned = !other.storage_.Empty();
    format_ = std::exchange(other.format_, PixelFormat::None);
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
    stride_ = std::exchange(other.stride_, 0);
    storage_ = std::move(other.storage_);
    palette_ = std::move(other.palette_);
    bits_ = owned ? storage_.Data() : other.bits_;
    other.bits_ = nullptr;
    other.palette_.clear();
    return *this;
}

// A width of 33 takes 132 bytes at 32 bits, 36 at 8 bits and 8 as a mask. PixelFormat::None gives
// 0, which Storage::Allocate refuses.
int64_t Bitmap::RowBytes(PixelFormat format, int32_t width) {
    switch (format) {
        case PixelFormat::Bgrx32: return int64_t(width) * 4;
        case PixelFormat::Indexed8: return (int64_t(width) + 3) / 4 * 4;
        case PixelFormat::Mono1: return (int64_t(width) + 31) / 32 * 4;
        default: return 0;
    }
}

// For an attached view the storage is empty, so the borrowed memory is dropped without being
// freed.
void Bitmap::Destroy() {
    format_ = PixelFormat::None;
    width_ = height_ = stride_ = 0;
    bits_ = nullptr;
    storage_.Release();
    palette_.clear();
}

bool Bitmap::Allocate(PixelFormat format, int32_t width, int32_t height) {
    // Comes before the size checks, so a failed call leaves an empty bitmap and not the old
    // picture.
    Destroy();
    if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide) return false;
    const int64_t stride = RowBytes(format, width);
    // The side limit keeps this product at 1 GiB or less, and the stride at 65536 or less, so the
    // later cast to 32 bits loses nothing. The fields are set only after success.
    if (!storage_.Allocate(size_t(stride * height))) return false;
    format_ = format;
    width_ = width;
    height_ = height;
    stride_ = int32_t(stride);
    bits_ = storage_.Data();
    return true;
}

bool Bitmap::Create32(int32_t width, int32_t height) { return Allocate(PixelFormat::Bgrx32, width, height); }

bool Bitmap::Create8(int32_t width, int32_t height, const RGBQUAD* palette) {
    if (!Allocate(PixelFormat::Indexed8, width, height)) return false;
    // The table needs its full size first, as SetColorTable skips indices beyond it.
    palette_.assign(256, RGBQUAD{});
    if (palette) SetColorTable(0, 256, palette);
    return true;
}

bool Bitmap::CreateMask(int32_t width, int32_t height) {
    if (!Allocate(PixelFormat::Mono1, width, height)) return false;
    // The order matters: an entry's index is also the mask bit, so ColorToPixel can return it as
    // the pixel value.
    palette_ = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    return true;
}

// The caller's memory must outlive the view. The stride may exceed width * 4, and that product is
// formed only after the width has passed its limit, so it cannot overflow.
bool Bitmap::Attach32(int32_t width, int32_t height, int32_t stride, uint8_t* bits) {
    Destroy();
    if (!bits || width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide ||
        stride < width * 4)
        return false;
    format_ = PixelFormat::Bgrx32;
    width_ = width;
    height_ = height;
    stride_ = stride;
    bits_ = bits;
    return true;
}

void Bitmap::SetColorTable(int first, int count, const RGBQUAD* entries) {
    if (!entries) return;
    for (int i = 0; i < count; ++i) {
        const int index = first + i;
        // Only the stray entries are skipped: first 254 with count 4 on a 256-entry table still
        // sets 254 and 255. A 32-bit bitmap has no table, so nothing happens there.
        if (index < 0 || index >= int(palette_.size())) continue;
        palette_[size_t(index)] = entries[i];
        palette_[size_t(index)].rgbReserved = 0;
    }
}

uint32_t Bitmap::ColorToPixel(COLORREF colour) const {
    const uint8_t r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    // A COLORREF has red in the low byte, the pixel has blue there: pure red 0x0000FF becomes
    // 0xFF0000.
    if (format_ == PixelFormat::Bgrx32) return uint32_t(b) | (uint32_t(g) << 8) | (uint32_t(r) << 16);
    // Nearest table entry by squared distance; the first of equals wins.
    uint32_t best = 0;
    // Starts above any real distance (at most 3 * 255 * 255 = 195075), so the first entry is
    // always taken. In a mask, grey 127 is nearer black and gives 0, grey 128 gives 1.
    int64_t bestDistance = INT64_MAX;
    for (size_t i = 0; i < palette_.size(); ++i) {
        const int dr = int(palette_[i].rgbRed) - r, dg = int(palette_[i].rgbGreen) - g,
                  db = int(palette_[i].rgbBlue) - b;
        const int64_t d = int64_t(dr) * dr + int64_t(dg) * dg + int64_t(db) * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = uint32_t(i);
        }
    }
    return best;
}

COLORREF Bitmap::GetPixel(int32_t x, int32_t y) const {
    const uint32_t v = GetPixelValue(x, y);
    if (format_ == PixelFormat::Bgrx32) return Rgb(uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v));
    if (v >= palette_.size()) return 0;
    const RGBQUAD& q = palette_[v];
    return Rgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

RECT IntersectRects(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    // Rectangles that do not meet leave crossed sides, such as left 20 and right 10 for the spans
    // 0..10 and 20..30.
    if (r.IsEmpty()) return RECT{};
    return r;
}

void ClipRegion::AddRect(const RECT& rect) {
    // Keep only the parts of the new rectangle that no listed rectangle covers.
    std::vector<RECT> pieces;
    if (!rect.IsEmpty()) pieces.push_back(rect);
    // rects_ stays unchanged during this loop, and the remains of each pass go on to the next
    // listed rectangle. A rectangle that is already covered ends with no pieces and adds nothing.
    for (const RECT& have : rects_) {
        std::vector<RECT> next;
        for (const RECT& p : pieces) {
            const RECT overlap = IntersectRects(p, have);
            if (overlap.IsEmpty()) {
                next.push_back(p);
                continue;
            }
            // The top and bottom strips take the piece's full width, the side strips only the
            // overlap's height, so corners are not listed twice. Cutting (2,3,5,6) out of
            // (0,0,10,10) leaves areas 30, 40, 6 and 15, which is 100 less the 9 covered.
            if (p.top < overlap.top) next.push_back(RECT{p.left, p.top, p.right, overlap.top});
            if (overlap.bottom < p.bottom) next.push_back(RECT{p.left, overlap.bottom, p.right, p.bottom});
            if (p.left < overlap.left)
                next.push_back(RECT{p.left, overlap.top, overlap.left, overlap.bottom});
            if (overlap.right < p.right)
                next.push_back(RECT{overlap.right, overlap.top, p.right, overlap.bottom});
        }
        pieces = std::move(next);
    }
    rects_.insert(rects_.end(), pieces.begin(), pieces.end());
}

// An empty region contains no point.
bool ClipRegion::Contains(int32_t x, int32_t y) const {
    return std::any_of(rects_.begin(), rects_.end(), [&](const RECT& r) { return r.Contains(x, y); });
}

}  // namespace plat
