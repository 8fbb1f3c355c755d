// Byte arithmetic of the effects' frames over whole rows. v x w / 255 is exact
// for v, w <= 255 as (x + 1 + (x >> 8)) >> 8 in 16 bits (exact for x <= 65534),
// or as the high word of a 16-bit product by a constant, which runs in vector
// registers: 32 bytes a step where the processor has AVX2 (chosen once at run
// time), 8 elsewhere.
#pragma once

#include <cstdint>

namespace pixel_math {

inline uint16_t Div255(uint32_t x) { return uint16_t((x + 1 + (x >> 8)) >> 8); }

// out[i] = a[i] - a[i] x level / 255 + b[i] x level / 255, for `count` bytes.
void CrossfadeBytes(uint8_t* out, const uint8_t* a, const uint8_t* b, int64_t count, uint16_t level);

// Bit r of `bits` (64 to a word, bit 0 first) is set where low[r] <= high[r],
// low[r] <= hi and high[r] >= lo: the ranges low..high that meet lo..hi.
void RangesMeeting(uint64_t* bits, const uint8_t* low, const uint8_t* high, int64_t count, uint8_t lo,
                   uint8_t hi);

// Pictures whose fourth bytes are all 0 kept as groups of 32 pixels in three
// planes (kGroupBytes bytes: the group's blue, then green, then red bytes, in
// the order PlaneIndex gives), so a crossfade reads three bytes a pixel.
constexpr int kGroupPixels = 32;
constexpr int kGroupBytes = 96;
// The place in each plane of pixel p (0..31) of a group.
inline int PlaneIndex(int p) { return (p >> 3) * 4 + (p & 3) + ((p >> 2) & 1) * 16; }
// Packs `groups` groups of four-byte pixels into planes (fourth bytes dropped).
void PackPlanes(uint8_t* planes, const uint8_t* pixels, int64_t groups);
// CrossfadeBytes of two packed pictures, written as four-byte pixels with a
// fourth byte of 0, for `groups` groups.
void CrossfadePlanes(uint8_t* out, const uint8_t* a, const uint8_t* b, int64_t groups, uint16_t level);

// ColourBytes of a packed picture: each plane's bytes v become
// (base[plane] + v x weight) / 255, written as four-byte pixels with a fourth
// byte of 0, for `groups` groups.
void ColourPlanes(uint8_t* out, const uint8_t* planes, int64_t groups, const uint16_t base[3],
                  uint16_t weight);

// The mask bytes of `groups` groups of 32 pixels put in plane order.
void PackMask(uint8_t* values, const uint8_t* mask, int64_t groups);
// The blend and the cut over packed pictures, `values` the groups' mask values
// in plane order as the mix reads them (v, never negated again): for pictures
// whose fourth bytes are 0 the same bytes as MaskedRamp and MaskedCut, written
// as four-byte pixels.
void RampPlanes(uint8_t* out, const uint8_t* n, const uint8_t* o, const uint8_t* values, int64_t groups,
                int32_t shift);
void CutPlanes(uint8_t* out, const uint8_t* n, const uint8_t* o, const uint8_t* values, int64_t groups,
               int32_t limit);

// out[i] = (base[i mod 4] + p[i] x weight) / 255, for `count` bytes; base[k] is
// the colour's share of byte k of a pixel (at most 255 x (255 - weight)).
void ColourBytes(uint8_t* out, const uint8_t* p, int64_t count, const uint16_t base[4], uint16_t weight);

// Four-byte pixels: out = (o x scale + (n - o) x weight) >> 8 per byte, with
// scale and weight looked up by the pixel's mask value (scale 255 and weight
// 0..255 blend; 256 and 0 give o, 256 and 256 give n). Every such sum lies in
// 0..65280, so 16-bit arithmetic that wraps gives it exactly. With
// `clearFourth` the fourth byte becomes 0.
void MaskedMix(uint8_t* out, const uint8_t* n, const uint8_t* o, const uint8_t* mask, int64_t pixels,
               const uint16_t scale[256], const uint16_t weight[256], bool clearFourth);

// The mask value m of a pixel read as v = m, or with `negate` as 256 - m (0
// stays 0). MaskedRamp: each byte becomes (o x (255 - w) + n x w) >> 8 with
// w = 0 for m = 0, else v + shift held to 0..255. MaskedCut: the pixel becomes
// n where 0 < v < limit, else o.
void MaskedRamp(uint8_t* out, const uint8_t* n, const uint8_t* o, const uint8_t* mask, int64_t pixels,
                bool negate, int32_t shift);
void MaskedCut(uint8_t* out, const uint8_t* n, const uint8_t* o, const uint8_t* mask, int64_t pixels,
               bool negate, int32_t limit);
// The soft edge of one frame, worked out once for any number of rows. With
// s = e - edge x v a pixel stays o where s < 0, becomes n where s >= duration,
// and elsewhere each byte becomes (o x (255 - w) + n x w) >> 8 with
// w = s x 255 / duration; every fourth byte becomes 0.
class EdgeMix {
public:
    // Runs of at most this many values (base..base + 31) take their weights
    // from a table in RunPairs.
    static constexpr int32_t kTableValues = 32;

    EdgeMix(bool negate, int64_t e, int32_t edge, int32_t duration);
    // Whether the frames of an effect with this edge and duration work out
    // their weights in the vector lanes (then RunPairs can draw them).
    static bool Vectorised(int32_t edge, int32_t duration);
    void Run(uint8_t* out, const uint8_t* n, const uint8_t* o, const uint8_t* mask, int64_t pixels) const;
    // The same over pictures packed by PackPairs, for a mix built with
    // `negate` false and Vectorised: `values` the groups' values in plane
    // order, each held as v - bases[g] where bases[g] >= 0 (all values of
    // group g then lie in bases[g]..bases[g] + kTableValues - 1), else as v.
    void RunPairs(uint8_t* out, const uint8_t* first, const uint8_t* second, const uint8_t* values,
                  const int16_t* bases, int64_t groups) const;

private:
    bool negate_;
    bool vectors_ = false;               // the weights worked out in the vector lanes
    int32_t lo_ = 0, hi_ = 0;            // v < lo takes n, v >= hi keeps o, the rest blend
    uint32_t a_ = 0, b_ = 0;             // the weights' fixed-point line (see PixelMath.cpp)
    uint16_t scale_[256], weight_[256];  // by mask value: scale 255 blends, 256 copies
    // By value v, for RunPairs: the weight (255 where n is taken), and 0xFF
    // where a picture is copied; past 255 never read.
    uint8_t weightOf_[256 + kTableValues] = {}, copyOf_[256 + kTableValues] = {};
};

// Two packed pictures (PackPlanes) as the soft edge's pairs: for each plane's
// byte q the pair (o - 128, n - 128), the pairs of bytes 0..7 and 16..23 in
// `first` and those of 8..15 and 24..31 in `second`, kGroupBytes a group in
// each. `first` may be `n` and `second` `o`.
void PackPairs(uint8_t* first, uint8_t* second, const uint8_t* n, const uint8_t* o, int64_t groups);

}  // namespace pixel_math
