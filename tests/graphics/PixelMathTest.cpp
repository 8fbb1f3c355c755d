// The effects' byte kernels against the integer division they stand for, over
// every value and level, with lengths that leave tails for the plain loop, and
// against their formulas over random pictures, masks and times.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "graphics/PixelMath.h"
#include "graphics/RuleTransition.h"

TEST(PixelMath, CrossfadeAndColourBytesMatchTheTables) {
    const int64_t count = 256 * 3 + 13;  // not a multiple of 8 or 16
    std::vector<uint8_t> a(count), b(count), out(count);
    for (int64_t i = 0; i < count; ++i) a[i] = uint8_t(i), b[i] = uint8_t(255 - i * 7);
    for (uint16_t level = 0; level <= 255; ++level) {
        pixel_math::CrossfadeBytes(out.data(), a.data(), b.data(), count, level);
        for (int64_t i = 0; i < count; ++i) {
            const int want = a[i] - a[i] * level / 255 + b[i] * level / 255;
            ASSERT_EQ(out[i], want) << "level " << level << " byte " << i;
        }
        const uint16_t w = level, base[4] = {uint16_t(17 * (255 - w)), uint16_t(255 * (255 - w)), 0, 0};
        const uint8_t colour[4] = {17, 255, 0, 0};
        pixel_math::ColourBytes(out.data(), a.data(), count, base, w);
        for (int64_t i = 0; i < count; ++i) {
            const int want = (colour[i & 3] * (255 - w) + a[i] * w) / 255;
            ASSERT_EQ(out[i], want) << "weight " << w << " byte " << i;
        }
    }
}

TEST(PixelMath, MaskedMixBlendsOrCopiesByTheMaskValue) {
    const int64_t pixels = 256 + 3;  // leaves a tail for the plain loop
    std::vector<uint8_t> n(pixels * 4), o(pixels * 4), mask(pixels), out(pixels * 4);
    for (int64_t i = 0; i < pixels * 4; ++i) n[i] = uint8_t(i * 5 + 1), o[i] = uint8_t(255 - i * 3);
    for (int64_t i = 0; i < pixels; ++i) mask[i] = uint8_t(i * 11);
    uint16_t scale[256], weight[256];
    for (int m = 0; m < 256; ++m) {
        // Every third value copies the old picture, the next the new, the rest blend by m.
        scale[m] = m % 3 == 2 ? 255 : 256;
        weight[m] = m % 3 == 0 ? 0 : m % 3 == 1 ? 256 : uint16_t(m);
    }
    for (bool clear : {false, true}) {
        pixel_math::MaskedMix(out.data(), n.data(), o.data(), mask.data(), pixels, scale, weight, clear);
        for (int64_t i = 0; i < pixels * 4; ++i) {
            const int m = mask[i / 4];
            int want = m % 3 == 0 ? o[i] : m % 3 == 1 ? n[i] : (n[i] * m + o[i] * (255 - m)) / 256;
            if (clear && i % 4 == 3) want = 0;
            ASSERT_EQ(out[i], want) << "byte " << i << " mask " << m;
        }
    }
}

namespace {

// The rule transitions' mix written straight from its definition, one byte at
// a time, in the 16-bit arithmetic it is defined in.
void RuleMixReference(uint8_t* out, const uint8_t* n, const uint8_t* o, const uint8_t* mask, int64_t pixels,
                      const effects::RuleParams& p) {
    for (int64_t px = 0; px < pixels; ++px) {
        const int32_t m = mask[px];
        int32_t scale = 255, weight = 0;
        bool clearFourth = false;
        if (p.variant == 0) {
            const int64_t t = std::min<int64_t>(255, p.duration > 0 ? p.e * 1024 / p.duration - 512 : 255);
            const int32_t mm = (p.invert && m != 0) ? 256 - m : m;
            weight = m == 0 ? 0 : int32_t(std::clamp<int64_t>(mm + t, 0, 255));
        } else if (p.variant == 1) {
            const int64_t t = p.duration > 0 ? std::clamp<int64_t>(p.e * 256 / p.duration, 0, 255) : 255;
            const int32_t mm = (!p.invert && m != 0) ? 256 - m : m;
            scale = 256, weight = mm > 0 && mm < t ? 256 : 0;
        } else {
            clearFourth = true;
            const int32_t mm = (!p.invert && m != 0) ? 256 - m : m;
            const int64_t s = p.e - int64_t(p.edge) * mm;
            if (s < 0 || s >= p.duration)
                scale = 256, weight = s >= 0 ? 256 : 0;
            else
                weight = int32_t(std::min<int64_t>(255, s * 255 / p.duration));
        }
        for (int64_t i = px * 4; i < px * 4 + 4; ++i) {
            const uint16_t r = uint16_t(o[i] * scale + (n[i] - o[i]) * weight);
            out[i] = clearFourth && i % 4 == 3 ? 0 : uint8_t(r >> 8);
        }
    }
}

}  // namespace

TEST(PixelMath, FastRowsMatchTheFormulasOverRandomInputs) {
    std::mt19937 rng(20261219);
    auto pick = [&](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng); };
    for (int round = 0; round < 600; ++round) {
        // Odd lengths and start offsets, so runs begin unaligned and end in tails.
        const int64_t pixels = pick(0, 700), skew = pick(0, 31);
        std::vector<uint8_t> n(pixels * 4 + 32), o(pixels * 4 + 32), mask(pixels + 32);
        for (auto* v : {&n, &o, &mask})
            for (uint8_t& b : *v) b = uint8_t(pick(0, 255));
        if (round % 4 == 0)
            for (int64_t i = 0; i < pixels; i += 3) mask[skew + i] = 0;  // value 0 has its own rule
        const uint8_t *nb = n.data() + skew, *ob = o.data() + skew, *mb = mask.data() + skew;
        std::vector<uint8_t> got(pixels * 4 + 32), want(pixels * 4);
        uint8_t* out = got.data() + (skew ^ 7);

        const uint16_t level = uint16_t(pick(0, 255));
        pixel_math::CrossfadeBytes(out, ob, nb, pixels * 4, level);
        for (int64_t i = 0; i < pixels * 4; ++i)
            want[i] = uint8_t(ob[i] - ob[i] * level / 255 + nb[i] * level / 255);
        ASSERT_EQ(std::vector<uint8_t>(out, out + pixels * 4), want) << "crossfade level " << level;

        const uint8_t colour[4] = {uint8_t(pick(0, 255)), uint8_t(pick(0, 255)), uint8_t(pick(0, 255)), 0};
        const uint16_t w = uint16_t(pick(0, 255));
        const uint16_t base[4] = {uint16_t(colour[0] * (255 - w)), uint16_t(colour[1] * (255 - w)),
                                  uint16_t(colour[2] * (255 - w)), 0};
        pixel_math::ColourBytes(out, ob, pixels * 4, base, w);
        for (int64_t i = 0; i < pixels * 4; ++i)
            want[i] = uint8_t((colour[i & 3] * (255 - w) + ob[i] * w) / 255);
        ASSERT_EQ(std::vector<uint8_t>(out, out + pixels * 4), want) << "colour weight " << w;

        effects::RuleParams p;
        p.variant = int32_t(round % 3);
        // Short and usual durations, those near where the soft edge's weights
        // leave the vector lanes (65536), and longer ones.
        const int64_t durations[][2] = {{0, 2}, {1, 5000}, {1, 5000}, {65000, 66100}, {66100, 5000000}};
        const auto& range = durations[pick(0, 4)];
        p.duration = int32_t(pick(range[0], range[1]));
        p.invert = pick(0, 1) == 1;
        // Edges from none to longer than the duration (a single value or none blends).
        p.edge = p.variant != 2 ? 0 : int32_t(pick(0, 2) ? pick(0, 20) : pick(0, int64_t(p.duration) + 2));
        p.e = pick(0, int64_t(p.duration) + 255 * p.edge + 50);
        effects::RuleMix(out, nb, ob, mb, pixels, p);
        RuleMixReference(want.data(), nb, ob, mb, pixels, p);
        ASSERT_EQ(std::vector<uint8_t>(out, out + pixels * 4), want)
            << "rule variant " << p.variant << " e " << p.e << " duration " << p.duration << " invert "
            << p.invert << " edge " << p.edge;
    }
}

// Every mask value at once against the formula, over durations, edges and
// times that put the soft edge's window anywhere, with durations on both sides
// of where its weights leave the vector lanes.
TEST(PixelMath, SoftEdgeWeightsMatchTheFormulaForEveryValue) {
    const int64_t pixels = 256 + 5;  // every value, and a tail
    std::vector<uint8_t> n(pixels * 4), o(pixels * 4), mask(pixels), got(pixels * 4), want(pixels * 4);
    for (int64_t i = 0; i < pixels; ++i) mask[i] = uint8_t(i * 7);
    for (int64_t i = 0; i < pixels * 4; ++i) n[i] = uint8_t(255 - i % 3), o[i] = uint8_t(i % 5);
    std::mt19937 rng(7);
    for (int32_t duration :
         {1, 2, 3, 7, 255, 256, 1000, 4097, 65535, 65536, 65537, 100003, 1 << 20, 9999991}) {
        for (int64_t edge : {0, 1, 2, 3, 5, 17, 255, 256, 1000}) {
            for (int64_t near : {int64_t(duration) - 1, int64_t(duration), int64_t(duration) + 1}) {
                const int64_t edges[] = {edge, near};
                for (int64_t ed : edges) {
                    if (ed < 0 || ed > INT32_MAX) continue;
                    effects::RuleParams p;
                    p.variant = 2, p.duration = duration, p.edge = int32_t(ed);
                    const int64_t total = duration + 255 * ed;
                    for (int k = 0; k < 60; ++k) {
                        p.e = k < 2 ? k * total : std::uniform_int_distribution<int64_t>(0, total)(rng);
                        for (bool invert : {false, true}) {
                            p.invert = invert;
                            effects::RuleMix(got.data(), n.data(), o.data(), mask.data(), pixels, p);
                            RuleMixReference(want.data(), n.data(), o.data(), mask.data(), pixels, p);
                            ASSERT_EQ(got, want) << "e " << p.e << " duration " << duration << " edge " << ed
                                                 << " invert " << invert;
                        }
                    }
                }
            }
        }
    }
}

// Pictures packed into planes give the crossfade and the colour fade of the
// four-byte pictures at every level, fourth bytes 0, from and to unaligned
// addresses.
TEST(PixelMath, PlanarCrossfadeMatchesTheFormula) {
    std::mt19937 rng(99);
    const int64_t groups = 7, pixels = groups * pixel_math::kGroupPixels;
    std::vector<uint8_t> a(pixels * 4 + 16), b(pixels * 4 + 16);
    for (auto* v : {&a, &b})
        for (uint8_t& x : *v) x = uint8_t(rng());
    std::vector<uint8_t> pa(groups * pixel_math::kGroupBytes + 16), pb(pa.size()), out(pixels * 4 + 16);
    const uint8_t *srcA = a.data() + 3, *srcB = b.data() + 5;
    uint8_t *planeA = pa.data() + 1, *planeB = pb.data() + 7, *to = out.data() + 9;
    pixel_math::PackPlanes(planeA, srcA, groups);
    pixel_math::PackPlanes(planeB, srcB, groups);
    for (uint16_t level = 0; level <= 255; ++level) {
        pixel_math::CrossfadePlanes(to, planeA, planeB, groups, level);
        for (int64_t i = 0; i < pixels * 4; ++i) {
            const int want = i % 4 == 3 ? 0 : srcA[i] - srcA[i] * level / 255 + srcB[i] * level / 255;
            ASSERT_EQ(to[i], want) << "level " << level << " byte " << i;
        }
        // The colour fade of one picture, a colour per plane.
        const uint8_t colour[3] = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
        const uint16_t w = level, base[3] = {uint16_t(colour[0] * (255 - w)), uint16_t(colour[1] * (255 - w)),
                                             uint16_t(colour[2] * (255 - w))};
        pixel_math::ColourPlanes(to, planeA, groups, base, w);
        for (int64_t i = 0; i < pixels * 4; ++i) {
            const int want = i % 4 == 3 ? 0 : (colour[i % 4] * (255 - w) + srcA[i] * w) / 255;
            ASSERT_EQ(to[i], want) << "colour weight " << w << " byte " << i;
        }
    }
}

// The runs whose ranges of mask values meet a range, as bits: every pair of
// bounds, counts that leave tails, and the empty ranges (low above high).
TEST(PixelMath, RangesMeetingSetsTheBitsOfTheRangesThatMeet) {
    std::mt19937 rng(3);
    for (int round = 0; round < 200; ++round) {
        const int64_t count = std::uniform_int_distribution<int64_t>(0, 300)(rng);
        std::vector<uint8_t> low(count + 1), high(count + 1);
        for (int64_t r = 0; r < count; ++r) {
            low[r] = uint8_t(rng()), high[r] = uint8_t(rng());
            if (r % 3 == 0 && low[r] > high[r]) std::swap(low[r], high[r]);
        }
        const uint8_t lo = uint8_t(rng()), hi = uint8_t(round % 5 == 0 ? lo : uint8_t(rng()));
        std::vector<uint64_t> bits((count + 63) / 64 + 1, ~uint64_t(0));
        pixel_math::RangesMeeting(bits.data(), low.data(), high.data(), count, lo, hi);
        for (int64_t r = 0; r < count; ++r) {
            const bool want = low[r] <= high[r] && low[r] <= hi && high[r] >= lo;
            ASSERT_EQ(bool(bits[r / 64] >> (r % 64) & 1), want) << "round " << round << " run " << r;
        }
        // Bits past the end of the runs stay clear in the last word.
        if (count % 64) {
            ASSERT_EQ(bits[count / 64] >> (count % 64), 0u) << "round " << round;
        }
    }
}

// The blend and the cut over packed pictures, and the soft edge over pairs,
// with values in plane order give the bytes of the mixes over the four-byte
// pictures (fourth bytes 0) they pack.
TEST(PixelMath, PlanarRuleMixesMatchTheFourByteMixes) {
    std::mt19937 rng(11);
    auto pick = [&](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng); };
    const int64_t groups = 5, pixels = groups * pixel_math::kGroupPixels;
    std::vector<uint8_t> n(pixels * 4), o(pixels * 4), mask(pixels), pn(groups * pixel_math::kGroupBytes),
        po(pn.size()), values(pixels), got(pixels * 4 + 8), want(pixels * 4);
    for (int round = 0; round < 600; ++round) {
        for (auto* v : {&n, &o, &mask})
            for (uint8_t& b : *v) b = uint8_t(rng());
        for (int64_t i = 0; i < pixels; i += 1 + pick(0, 6)) mask[i] = 0;
        for (int64_t i = 3; i < pixels * 4; i += 4) n[i] = o[i] = 0;
        pixel_math::PackPlanes(pn.data(), n.data(), groups);
        pixel_math::PackPlanes(po.data(), o.data(), groups);
        pixel_math::PackMask(values.data(), mask.data(), groups);
        uint8_t* out = got.data() + pick(0, 7);
        const int variant = round % 3;
        if (variant == 0) {
            const int32_t shift = int32_t(pick(-520, 260));
            pixel_math::RampPlanes(out, pn.data(), po.data(), values.data(), groups, shift);
            pixel_math::MaskedRamp(want.data(), n.data(), o.data(), mask.data(), pixels, false, shift);
        } else if (variant == 1) {
            const int32_t limit = int32_t(pick(-2, 257));
            pixel_math::CutPlanes(out, pn.data(), po.data(), values.data(), groups, limit);
            pixel_math::MaskedCut(want.data(), n.data(), o.data(), mask.data(), pixels, false, limit);
        } else {
            // The soft edge over pairs: groups of values far apart, and groups
            // of values close together held from a base (the table's first
            // and last entries included); durations on both sides of where
            // its weights leave the vector lanes, edges up to past the
            // duration, and every time of the effect.
            std::vector<int16_t> bases(groups, -1);
            for (int64_t g = 0; g < groups; ++g) {
                if (pick(0, 2) == 0) continue;
                const int64_t spread = pick(0, pixel_math::EdgeMix::kTableValues - 1);
                bases[g] = int16_t(pick(0, 255 - spread));
                for (int64_t i = g * 32; i < g * 32 + 32; ++i)
                    mask[i] = uint8_t(bases[g] + (i % 7 == 0 ? spread : pick(0, spread)));
            }
            pixel_math::PackMask(values.data(), mask.data(), groups);
            for (int64_t g = 0; g < groups; ++g)
                for (int64_t i = g * 32; i < g * 32 + 32 && bases[g] >= 0; ++i)
                    values[i] -= uint8_t(bases[g]);
            effects::RuleParams p;
            p.variant = 2;
            p.invert = true;  // the values as the mix reads them
            const int64_t durations[][2] = {{1, 3}, {4, 5000}, {60000, 70000}};
            const auto& range = durations[pick(0, 2)];
            p.duration = int32_t(pick(range[0], range[1]));
            p.edge = int32_t(pick(0, 1) ? pick(0, 20) : pick(0, int64_t(p.duration) + 2));
            p.e = pick(0, int64_t(p.duration) + 255 * p.edge + 50);
            pixel_math::PackPairs(pn.data(), po.data(), pn.data(), po.data(), groups);
            const pixel_math::EdgeMix mix(false, p.e, p.edge, p.duration);
            mix.RunPairs(out, pn.data(), po.data(), values.data(), bases.data(), groups);
            RuleMixReference(want.data(), n.data(), o.data(), mask.data(), pixels, p);
        }
        ASSERT_EQ(std::vector<uint8_t>(out, out + pixels * 4), want)
            << "round " << round << " variant " << variant;
    }
}
