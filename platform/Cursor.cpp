/*
 * Decodes cursor, icon and animated cursor files into ARGB frames and keeps track of the one
 * cursor being shown. Cursor::FromMemory picks the decoder by the leading bytes; an animated file
 * passes each of its frames through DecodeCurFile, which leaves the pixels to DecodeDib.
 * SetCursor, TickCursor and ResetCursor change the shared state under its mutex, then tell the
 * backend after releasing it. The decoders write their results only on success, apart from
 * DecodeDib, which fills a frame local to its caller.
 */
#include "platform/Cursor.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/Clock.h"
#include "platform/WindowSystem.h"

namespace plat {

namespace {

// Built byte by byte, so the data needs no alignment.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
int32_t I32(const uint8_t* p) { return int32_t(U32(p)); }

constexpr size_t kDirHeader = 6;
constexpr size_t kDirEntry = 16;
constexpr size_t kInfoHeader = 40;
constexpr uint32_t kBiRgb = 0;
// An animated cursor's frames are icon or cursor files when this flag is set.
constexpr uint32_t kAniFramesAreIcons = 1;
// With this flag the steps take their frame numbers from the "seq " chunk; without it step i shows
// frame i.
constexpr uint32_t kAniHasSequence = 2;
// Limits that keep a damaged file from asking for much: more frames or steps
// than any cursor has.
constexpr uint32_t kMaxAniFrames = 1024;
constexpr uint32_t kMaxAniSteps = 4096;

// A device-independent bitmap of an icon or cursor image: the colour rows, then
// the 1-bit AND mask, both bottom row first, the header's height counting both.
bool DecodeDib(const uint8_t* data, size_t size, CursorFrame* out) {
    if (size < kInfoHeader) return false;
    const uint32_t headerSize = U32(data);
    // The header may be longer than 40 bytes; what follows starts behind its stated size. This
    // check also keeps size - at from wrapping below.
    if (headerSize < kInfoHeader || headerSize > size) return false;
    const int32_t width = I32(data + 4);
    const int32_t doubled = I32(data + 8);
    const uint16_t bits = U16(data + 14);
    const uint32_t compression = U32(data + 16);
    uint32_t used = U32(data + 32);
    if (compression != kBiRgb) return false;
    if (width <= 0 || width > kMaxCursorSize || doubled <= 0 || doubled > 2 * kMaxCursorSize) return false;
    // A stored height of 64 means 32 picture rows. A stored height of 1 halves to 0 and is refused
    // next.
    const int32_t height = doubled / 2;
    if (height <= 0) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
    size_t at = headerSize;
    // Full size and zeroed whatever the file's colour count, so a pixel index past the stored
    // colours gives black instead of a read outside the table.
    std::array<uint32_t, 256> palette{};
    if (bits <= 8) {
        const uint32_t full = 1u << bits;
        // Zero means the full table for this depth, 16 colours at 4 bits. A larger count is cut to
        // that.
        if (used == 0 || used > full) used = full;
        if (size - at < size_t(used) * 4) return false;
        for (uint32_t i = 0; i < used; ++i) {
            const uint8_t* e = data + at + size_t(i) * 4;
            // Entries are stored blue, green, red, then an unused byte.
            palette[i] = uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
        }
        at += size_t(used) * 4;
    }
    // Rows are padded to whole 4-byte units: 33 pixels at 1 bit need (33 + 31) / 32 = 2 units, so
    // 8 bytes.
    const size_t colourStride = ((size_t(width) * bits + 31) / 32) * 4;
    const size_t maskStride = ((size_t(width) + 31) / 32) * 4;
    const size_t colourBytes = colourStride * size_t(height);
    const size_t maskBytes = maskStride * size_t(height);
    if (size - at < colourBytes) return false;
    const uint8_t* colour = data + at;
    // A 32-bit image may come without its mask; everything else needs it.
    const bool haveMask = size - at - colourBytes >= maskBytes;
    if (!haveMask && bits != 32) return false;
    const uint8_t* mask = haveMask ? colour + colourBytes : nullptr;

    out->width = width;
    out->height = height;
    out->argb.assign(size_t(width) * size_t(height), 0);
    bool anyAlpha = false;
    for (int32_t y = 0; y < height; ++y) {
        // The rows are stored bottom up, so output row 0 reads the last stored one.
        const uint8_t* row = colour + size_t(height - 1 - y) * colourStride;
        for (int32_t x = 0; x < width; ++x) {
            uint32_t rgb = 0;
            uint32_t alpha = 255;
            switch (bits) {
                // The leftmost pixel sits in the highest bit: x = 0 shifts by 7, x = 7 by 0. At 4
                // bits an even x takes the high half of the byte.
                case 1: rgb = palette[(row[x / 8] >> (7 - x % 8)) & 1]; break;
                case 4: rgb = palette[(row[x / 2] >> (x % 2 ? 0 : 4)) & 15]; break;
                case 8: rgb = palette[row[x]]; break;
                case 24: {
                    const uint8_t* p = row + size_t(x) * 3;
                    rgb = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
                    break;
                }
                default: {
                    const uint8_t* p = row + size_t(x) * 4;
                    rgb = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
                    alpha = p[3];
                    // One non-zero alpha is enough to take the alpha channel as real. If all are
                    // zero the channel is treated as unused, and the mask or full opacity decides.
                    if (alpha) anyAlpha = true;
                    break;
                }
            }
            out->argb[size_t(y) * size_t(width) + size_t(x)] = alpha << 24 | rgb;
        }
    }
    // Real alpha already says what is see-through, so the mask is ignored even when present.
    if (bits == 32 && anyAlpha) return true;
    if (!mask) {
        // A 32-bit picture without alpha or mask is opaque.
        for (uint32_t& p : out->argb) p |= 0xFF000000u;
        return true;
    }
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = mask + size_t(height - 1 - y) * maskStride;
        for (int32_t x = 0; x < width; ++x) {
            uint32_t& p = out->argb[size_t(y) * size_t(width) + size_t(x)];
            const bool transparent = (row[x / 8] >> (7 - x % 8)) & 1;
            const uint32_t rgb = p & 0xFFFFFFu;
            // A set mask bit with black is see-through; with a colour the old
            // cursors inverted the screen, which a colour cursor cannot: black.
            if (!transparent)
                p = 0xFF000000u | rgb;
            else
                p = rgb ? 0xFF000000u : 0;
        }
    }
    return true;
}

}  // namespace

bool DecodeCurFile(const uint8_t* data, size_t size, CursorFrame* out) {
    if (!data || !out || size < kDirHeader) return false;
    const uint16_t type = U16(data + 2);
    const uint16_t count = U16(data + 4);
    if (U16(data) != 0 || (type != 1 && type != 2) || count == 0) return false;
    // Dividing what follows the header avoids a product: 38 bytes leave 32, room for two entries,
    // so a count of 3 is refused.
    if ((size - kDirHeader) / kDirEntry < count) return false;
    // The entry nearest 32 x 32, the size the old system showed cursors at.
    int best = -1;
    int bestScore = 0;
    for (int i = 0; i < count; ++i) {
        const uint8_t* e = data + kDirHeader + size_t(i) * kDirEntry;
        const uint32_t bytes = U32(e + 8);
        const uint32_t offset = U32(e + 12);
        // Entries that point outside the file are passed over, not fatal. Testing offset first
        // keeps size - offset from wrapping, and the minimum of 4 bytes covers the signature
        // comparison that follows.
        if (offset > size || bytes > size - offset || bytes < 4) continue;
        // DecodeDib reads bitmaps only, so PNG images cannot be chosen.
        if (std::memcmp(data + offset, "\x89PNG", 4) == 0) continue;
        // The width is one byte, in which 0 stands for 256.
        const int w = e[0] ? e[0] : 256;
        const int score = std::abs(w - 32);
        // Strictly smaller wins, so of widths 16 and 48, both scoring 16, the earlier entry is
        // kept.
        if (best < 0 || score < bestScore) best = i, bestScore = score;
    }
    if (best < 0) return false;
    const uint8_t* e = data + kDirHeader + size_t(best) * kDirEntry;
    CursorFrame frame;
    // There is no second choice: if the picked entry does not decode, the whole file is refused.
    if (!DecodeDib(data + U32(e + 12), U32(e + 8), &frame)) return false;
    // An icon's two fields are planes and bit count, not a hot spot.
    if (type == 2) {
        // Held inside the picture: a stored 40 in a 32-pixel-wide cursor becomes 31.
        frame.hotX = std::min<int32_t>(U16(e + 4), frame.width - 1);
        frame.hotY = std::min<int32_t>(U16(e + 6), frame.height - 1);
    }
    *out = std::move(frame);
    return true;
}

bool DecodeAniFile(const uint8_t* data, size_t size, std::vector<CursorFrame>* frames,
                   std::vector<CursorStep>* steps) {
    if (!data || !frames || !steps || size < 12) return false;
    if (std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "ACON", 4) != 0) return false;
    // The stored length leaves out the 8 bytes of tag and length. Bytes behind that end are
    // ignored, and a file cut short ends at its real size.
    const size_t end = std::min<size_t>(size, size_t(U32(data + 4)) + 8);
    bool haveHeader = false;
    uint32_t frameCount = 0, stepCount = 0, rate = 0, flags = 0;
    std::vector<uint32_t> rates, sequence;
    std::vector<CursorFrame> decoded;
    size_t at = 12;
    // The second test matters when at has passed end, through a pad byte or a tiny stored length:
    // end - at then wraps to a huge number.
    while (end - at >= 8 && at < end) {
        const uint8_t* chunk = data + at;
        const uint32_t length = U32(chunk + 4);
        if (length > end - at - 8) return false;
        const uint8_t* body = chunk + 8;
        // Chunks may come in any order, since nothing here uses the header's counts; they are
        // checked against the frames after the loop.
        if (std::memcmp(chunk, "anih", 4) == 0) {
            if (length < 36) return false;
            frameCount = U32(body + 4);
            stepCount = U32(body + 8);
            rate = U32(body + 28);
            flags = U32(body + 32);
            haveHeader = true;
        } else if (std::memcmp(chunk, "rate", 4) == 0 || std::memcmp(chunk, "seq ", 4) == 0) {
            std::vector<uint32_t>& list = chunk[0] == 'r' ? rates : sequence;
            const uint32_t n = std::min<uint32_t>(length / 4, kMaxAniSteps);
            list.resize(n);
            for (uint32_t i = 0; i < n; ++i) list[i] = U32(body + size_t(i) * 4);
        } else if (std::memcmp(chunk, "LIST", 4) == 0 && length >= 4 && std::memcmp(body, "fram", 4) == 0) {
            size_t in = 4;
            while (length - in >= 8) {
                const uint8_t* sub = body + in;
                const uint32_t subLength = U32(sub + 4);
                if (subLength > length - in - 8) return false;
                if (std::memcmp(sub, "icon", 4) == 0) {
                    if (decoded.size() >= kMaxAniFrames) return false;
                    CursorFrame frame;
                    // One frame that cannot be decoded refuses the whole animation.
                    if (!DecodeCurFile(sub + 8, subLength, &frame)) return false;
                    decoded.push_back(std::move(frame));
                }
                in += 8 + size_t(subLength) + (subLength & 1);
            }
        }
        // Chunks start at even distances: a body of 5 bytes advances by 8 + 5 + 1 = 14.
        at += 8 + size_t(length) + (length & 1);
    }
    if (!haveHeader || !(flags & kAniFramesAreIcons) || decoded.empty()) return false;
    // The header's count may lower the number of frames used but not raise it above those decoded.
    // Surplus frames are dropped at the end.
    if (frameCount == 0 || frameCount > decoded.size()) frameCount = uint32_t(decoded.size());
    if (stepCount == 0) stepCount = frameCount;
    if (stepCount > kMaxAniSteps) return false;
    const bool useSequence = (flags & kAniHasSequence) != 0;
    // A sequence that is too short is refused, while a short rate list is filled up with the
    // header's rate.
    if (useSequence && sequence.size() < stepCount) return false;
    std::vector<CursorStep> out(stepCount);
    for (uint32_t i = 0; i < stepCount; ++i) {
        const uint32_t frame = useSequence ? sequence[i] : i;
        // FrameOf passes this number on unchecked, so it must name an existing frame.
        if (frame >= frameCount) return false;
        uint32_t jiffies = i < rates.size() ? rates[i] : rate;
        // At least 1, so that a step has a length and TickCursor's catch-up moves forward; at most
        // 3600, one minute.
        jiffies = std::clamp<uint32_t>(jiffies, 1, 60 * 60);
        // Sixtieths of a second become milliseconds, rounded to nearest: 10 gives 10030 / 60 =
        // 167.
        out[i] = CursorStep{frame, (jiffies * 1000 + 30) / 60};
    }
    decoded.resize(frameCount);
    *frames = std::move(decoded);
    *steps = std::move(out);
    return true;
}

namespace {

// The up arrow: an outlined arrow pointing up with a stem, 32 x 32, hot spot at
// its tip.
CursorFrame UpArrowPicture() {
    CursorFrame f;
    f.width = f.height = 32;
    f.hotX = 15;
    f.hotY = 1;
    f.argb.assign(32 * 32, 0);
    // The head widens by one pixel on each side per row, from x = 15 alone at y = 1 to 4..26 at y
    // = 12. The stem covers x 12..18 down to y = 28.
    auto inside = [](int x, int y) {
        if (y >= 1 && y <= 12) return x >= 15 - (y - 1) && x <= 15 + (y - 1) && x >= 4 && x <= 26;
        return y > 12 && y <= 28 && x >= 12 && x <= 18;
    };
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            if (!inside(x, y)) continue;
            // A pixel with a direct neighbour outside the shape belongs to the black outline; the
            // rest is white.
            const bool edge =
                !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
            f.argb[size_t(y) * 32 + size_t(x)] = edge ? 0xFF000000u : 0xFFFFFFFFu;
        }
    return f;
}

// The cursor on show and its place in the animation: step indexes its Steps(), and stepStart is
// the NowMs time that step began. Read and written only with the mutex held.
struct CursorState {
    std::mutex mutex;
    CursorHandle shown;
    size_t step = 0;
    uint32_t stepStart = 0;
};

CursorState& State() {
    static CursorState s;
    return s;
}

// Forgetting the cursor (null) never makes a backend just to tell it.
void ShowOnBackend(const Cursor* cursor, size_t frame) {
    WindowSystem& ws = WindowSystem::Get();
    if (cursor || ws.HasBackend()) ws.Backend().ShowCursor(cursor, frame);
}

// Still cursors are made with an empty step list and show frame 0.
size_t FrameOf(const Cursor& c, size_t step) { return c.Steps().empty() ? 0 : c.Steps()[step].frame; }

}  // namespace

// The shapes are built once and shared, so asking again gives the same handle and SetCursor
// recognises a cursor that is already shown. Only the up arrow carries a picture; the others have
// just their shape value and no frames. A value out of range gives the first shape.
CursorHandle Cursor::System(SystemCursor shape) {
    static const std::array<CursorHandle, 12> shapes = [] {
        std::array<CursorHandle, 12> all;
        for (size_t i = 0; i < all.size(); ++i) {
            const auto s = SystemCursor(i);
            std::vector<CursorFrame> frames;
            if (s == SystemCursor::kUpArrow) frames.push_back(UpArrowPicture());
            all[i] = std::make_shared<const Cursor>(true, s, std::move(frames), std::vector<CursorStep>{});
        }
        return all;
    }();
    const size_t i = size_t(shape);
    return i < shapes.size() ? shapes[i] : shapes[0];
}

// Returns null for data that does not decode. The shape value passed along is only a filler, as
// the first argument marks the cursor as not a system one.
CursorHandle Cursor::FromMemory(const uint8_t* data, size_t size) {
    if (!data) return nullptr;
    if (size >= 4 && std::memcmp(data, "RIFF", 4) == 0) {
        std::vector<CursorFrame> frames;
        std::vector<CursorStep> steps;
        if (!DecodeAniFile(data, size, &frames, &steps)) return nullptr;
        return std::make_shared<const Cursor>(false, SystemCursor::kArrow, std::move(frames),
                                              std::move(steps));
    }
    CursorFrame frame;
    if (!DecodeCurFile(data, size, &frame)) return nullptr;
    std::vector<CursorFrame> frames;
    frames.push_back(std::move(frame));
    return std::make_shared<const Cursor>(false, SystemCursor::kArrow, std::move(frames),
                                          std::vector<CursorStep>{});
}

void SetCursor(const CursorHandle& cursor) {
    // Null changes nothing here; ResetCursor is the way to forget the cursor.
    if (!cursor) return;
    CursorState& s = State();
    CursorHandle old;  // let go only after the backend shows the new one
    size_t frame = 0;
    {
        std::lock_guard lock(s.mutex);
        old = s.shown;
        // Setting the same cursor again keeps its step and start time, so repeated calls do not
        // hold an animation at its first frame. The backend is told either way.
        if (s.shown != cursor) {
            s.shown = cursor;
            s.step = 0;
            s.stepStart = NowMs();
        }
        frame = FrameOf(*cursor, s.step);
    }
    ShowOnBackend(cursor.get(), frame);
}

CursorHandle ShownCursor() {
    std::lock_guard lock(State().mutex);
    return State().shown;
}

size_t ShownCursorFrame() {
    std::lock_guard lock(State().mutex);
    return State().shown ? FrameOf(*State().shown, State().step) : 0;
}

// Moves the animation on to the step due at now and calls the backend only if the step changed.
void TickCursor(uint32_t now) {
    CursorState& s = State();
    CursorHandle cursor;
    size_t frame = 0;
    {
        std::lock_guard lock(s.mutex);
        if (!s.shown || !s.shown->IsAnimated()) return;
        const auto& steps = s.shown->Steps();
        const size_t before = s.step;
        // Catch up on every step that is due, so a late pump does not slow it down;
        // after a very long pause start the cycle from now.
        for (int guard = 0; guard < int(kMaxAniSteps); ++guard) {
            const uint32_t duration = steps[s.step].durationMs;
            if (int32_t(now - s.stepStart) < int32_t(duration)) break;
            // Adding the duration instead of storing now keeps the rhythm: with 100 ms steps begun
            // at 1000, a call at 1250 moves two steps on and sets the start to 1200, so 50 ms
            // remain.
            s.stepStart += duration;
            s.step = (s.step + 1) % steps.size();
        }
        if (int32_t(now - s.stepStart) >= int32_t(steps[s.step].durationMs)) s.stepStart = now;
        if (s.step == before) return;
        // This handle keeps the cursor alive once the lock is gone, even if another thread
        // replaces it meanwhile.
        cursor = s.shown;
        frame = FrameOf(*cursor, s.step);
    }
    ShowOnBackend(cursor.get(), frame);
}

// Milliseconds until TickCursor has a step to make: UINT32_MAX when nothing is animated, 0 when
// the step is overdue. A 100 ms step begun at 1000 has 70 left at 1030.
uint32_t CursorStepDueIn(uint32_t now) {
    CursorState& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.shown || !s.shown->IsAnimated()) return UINT32_MAX;
    const int32_t left = int32_t(s.stepStart + s.shown->Steps()[s.step].durationMs - now);
    return left > 0 ? uint32_t(left) : 0;
}

void ResetCursor() {
    CursorHandle old;
    {
        std::lock_guard lock(State().mutex);
        // Held until the function returns, so the cursor outlives the backend call that takes it
        // off. stepStart may stay, as SetCursor sets it for the next cursor.
        old = std::move(State().shown);
        State().shown.reset();
        State().step = 0;
    }
    ShowOnBackend(nullptr, 0);
}

}  // namespace plat
