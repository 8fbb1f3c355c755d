// Rule (mask) transitions: the whole screen changes from the displayed picture
// to a slot's picture in the order a grey-scale mask gives, frame by frame in
// an overlay; the displayed slot receives the new picture at the end.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "graphics/ScreenEffect.h"

class CVramManager;
class CPackFile;

namespace effects {

// A mask scaled to 640 x 480 (rows from the top) from an 8-bit BMP entry of
// `length` bytes: W x H pixel bytes at offset 1078, bottom row first, W bytes a
// row. Empty when the entry is missing or the sizes do not fit the entry.
std::vector<uint8_t> LoadRuleMask(CPackFile& pack, const char* name);
std::vector<uint8_t> ScaleRuleMask(const uint8_t* pixels, int32_t width, int32_t height);

// One mixed pixel for mask value `m`, new pixel `n` and old `o` (four bytes
// each) into `out`. variant 0 blend, 1 hard cut, 2 soft edge; `e` the effect's
// elapsed time.
struct RuleParams {
    int32_t variant = 0;
    int64_t e = 0;
    int32_t duration = 0;
    bool invert = false;
    int32_t edge = 0;
};
void RuleMix(uint8_t* out, const uint8_t* newPixels, const uint8_t* oldPixels, const uint8_t* mask,
             int64_t count, const RuleParams& p);

// The frames of one rule transition over `height` rows of `width` pixels (the
// mask and both pictures packed row after row, the frame's rows `stride` bytes
// apart). The first frame draws every pixel; each later one redraws only the
// runs of pixels holding a mask value that mixes differently at the new time
// than at the time drawn before, so the frame is always what RuleMix draws for
// that time. The mask values each run holds are found once, at the start.
// The blend and the cut of two pictures whose fourth bytes are all 0 keep
// them in planes, three bytes a pixel (pixel_math::PackPlanes), each row's
// last pixels past its groups of 32 as they are. The soft edge keeps the
// planes' bytes as pairs (pixel_math::PackPairs) where its weights are worked
// out in the vector lanes: each group's first halves in place of the new
// picture's planes, its second halves in place of the old one's.
class CRuleFrames {
public:
    static constexpr int32_t kRun = 32;

    CRuleFrames(std::vector<uint8_t> mask, int32_t width, int32_t height, const RuleParams& params,
                std::vector<uint8_t> newPixels, std::vector<uint8_t> oldPixels);
    void Draw(uint8_t* out, int64_t stride, int64_t e);
    // The frame no longer holds the picture drawn last: the next Draw draws all.
    void Forget() { drawn_ = false; }
    // One frame's mix, worked out once for any number of spans.
    class CMix;

private:
    // Draws pixels [from, to), counted row after row, of the frame.
    void DrawSpan(const CMix& mix, uint8_t* out, int64_t stride, int64_t from, int64_t to) const;
    // Where pixel p (at the start of a run) lies in the pictures.
    int64_t PictureOffset(int64_t p) const;

    // The values as the mix reads them (m or 256 - m), in plane order in the
    // groups of planar rows.
    std::vector<uint8_t> mask_;
    int32_t width_, height_;
    RuleParams params_;
    std::vector<uint8_t> new_, old_;
    bool planar_ = false;
    bool pairs_ = false;  // the soft edge's pairs in place of the planes
    // Per run of a row's groups, with pairs_: the least value, which the run's
    // values are then held from, or -1 where they lie too far apart.
    std::vector<int16_t> bases_;
    int32_t groups_ = 0, rest_ = 0;  // per planar row: groups of 32 pixels, pixels after them
    int64_t rowBytes_ = 0;           // of a row of a picture
    // Per run, the least and the greatest mask value as the mix reads it; low >
    // high when no value of the run can ever change.
    std::vector<uint8_t> low_, high_;
    std::vector<uint64_t> dirty_;                   // a bit per run: drawn this frame
    std::vector<std::pair<size_t, size_t>> spans_;  // runs [first, second) to draw
    bool drawn_ = false;
    int64_t drawnE_ = 0;
};

// variant 0..2 with `slot` mod 128 holding a picture, the display on; the
// duration is already scaled by the effect speed. Null when over at once.
std::unique_ptr<CScreenEffect> StartRuleTransition(CVramManager& vram, int32_t variant, int32_t slot,
                                                   int32_t duration, bool invert, int32_t edge,
                                                   const char* maskName, uint32_t now);

}  // namespace effects
