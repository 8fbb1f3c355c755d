// Rule (mask) transitions: the whole screen changes from the displayed picture
// to a slot's picture in the order a grey-scale mask gives, frame by frame in
// an overlay; the displayed slot receives the new picture at the end.
#pragma once

#include <cstdint>
#include <memory>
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

// variant 0..2 with `slot` mod 128 holding a picture, the display on; the
// duration is already scaled by the effect speed. Null when over at once.
std::unique_ptr<CScreenEffect> StartRuleTransition(CVramManager& vram, int32_t variant, int32_t slot,
                                                   int32_t duration, bool invert, int32_t edge,
                                                   const char* maskName, uint32_t now);

}  // namespace effects
