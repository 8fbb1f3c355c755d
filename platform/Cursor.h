// Mouse cursors: the stock shapes by name, cursor (.CUR) and animated cursor
// (.ANI) files decoded from memory into pictures with a hot spot, and the one
// cursor shown over the window. An animated cursor steps through its frames on
// the user-interface thread as the backend pumps events; a cursor is freed when
// nobody holds it and it is no longer shown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace plat {

// The stock shapes. The window system's own cursors where it has them; the up
// arrow, which SDL lacks, is a picture of our own.
enum class SystemCursor : uint8_t {
    kArrow,
    kIBeam,
    kWait,
    kCross,
    kUpArrow,
    kSizeNWSE,
    kSizeNESW,
    kSizeWE,
    kSizeNS,
    kSizeAll,
    kNo,
    kAppStarting,
};

// One picture of a cursor: straight-alpha ARGB (0xAARRGGBB), rows from the top.
struct CursorFrame {
    int32_t width = 0;
    int32_t height = 0;
    int32_t hotX = 0;
    int32_t hotY = 0;
    std::vector<uint32_t> argb;
};

// One step of an animation: the frame shown and for how long.
struct CursorStep {
    uint32_t frame = 0;
    uint32_t durationMs = 0;
};

// The largest cursor picture a file may hold (the formats store sizes in a byte).
inline constexpr int32_t kMaxCursorSize = 256;

// The best picture of a cursor or icon file (the one nearest 32 x 32; for an icon
// the hot spot is its top-left corner). False when the bytes are not such a file
// or hold only pictures we cannot read (compressed, PNG).
bool DecodeCurFile(const uint8_t* data, size_t size, CursorFrame* out);
// An animated cursor: its frames and the steps through them (durations from the
// file's jiffies of 1/60 s). False when the bytes are not one or are inconsistent.
bool DecodeAniFile(const uint8_t* data, size_t size, std::vector<CursorFrame>* frames,
                   std::vector<CursorStep>* steps);

class Cursor {
public:
    // The stock shape; the same object for every call.
    static std::shared_ptr<const Cursor> System(SystemCursor shape);
    // A .CUR/.ICO or .ANI file ("RIFF"...) in memory; null when it cannot be read.
    static std::shared_ptr<const Cursor> FromMemory(const uint8_t* data, size_t size);

    bool IsSystem() const { return system_; }
    SystemCursor Shape() const { return shape_; }
    // The pictures: for a stock shape the picture to use where the window system
    // has none of its own (only the up arrow has one).
    const std::vector<CursorFrame>& Frames() const { return frames_; }
    // Empty for a still cursor.
    const std::vector<CursorStep>& Steps() const { return steps_; }
    bool IsAnimated() const { return steps_.size() > 1; }

    Cursor(bool system, SystemCursor shape, std::vector<CursorFrame> frames, std::vector<CursorStep> steps)
        : system_(system), shape_(shape), frames_(std::move(frames)), steps_(std::move(steps)) {}

private:
    bool system_;
    SystemCursor shape_;
    std::vector<CursorFrame> frames_;
    std::vector<CursorStep> steps_;
};

using CursorHandle = std::shared_ptr<const Cursor>;

// Shows the cursor over the window (a null handle changes nothing). Showing the
// cursor already shown sets it again (the window system may have changed it).
void SetCursor(const CursorHandle& cursor);
CursorHandle ShownCursor();
// The frame of the shown cursor on screen now (0 for a still one).
size_t ShownCursorFrame();
// Steps the shown animated cursor to time `now` (user-interface thread; the
// backends call it as they pump).
void TickCursor(uint32_t now);
// Milliseconds until the shown cursor's next step is due; UINT32_MAX for none.
uint32_t CursorStepDueIn(uint32_t now);
// Forgets the shown cursor (between tests and when the window closes).
void ResetCursor();

}  // namespace plat
