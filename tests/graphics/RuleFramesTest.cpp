// The rule transitions' frames drawn one after another into a frame that
// persists: after every frame the frame must be what a full mix draws for that
// time, whatever the mask, the row width and padding, and however the time moves.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "graphics/RuleTransition.h"

namespace {

constexpr uint8_t kUntouched = 0xCD;

// Smooth, noisy, noisy with black, and flat masks.
std::vector<uint8_t> MakeMask(int kind, int32_t w, int32_t h, std::mt19937& rng) {
    std::vector<uint8_t> mask(size_t(w) * h);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            uint8_t& m = mask[size_t(y) * w + x];
            switch (kind) {
                case 0: m = uint8_t((x * 255) / std::max(w - 1, 1) + y * 3); break;
                case 1: m = uint8_t(rng()); break;
                case 2: m = rng() % 3 == 0 ? 0 : uint8_t(rng()); break;
                default: m = uint8_t(kind * 40); break;
            }
        }
    }
    return mask;
}

}  // namespace

TEST(RuleFrames, EveryFrameIsTheFullMixForItsTime) {
    std::mt19937 rng(424242);
    auto pick = [&](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng); };
    for (int round = 0; round < 240; ++round) {
        // Rows of whole groups of 32 pixels, and rows with pixels after them.
        const int32_t w = int32_t(pick(0, 2) == 0 ? 32 * pick(1, 4) : pick(1, 150)), h = int32_t(pick(1, 5));
        // Packed rows, or rows with padding the frames must leave alone.
        const int64_t stride = int64_t(w) * 4 + (round % 2 ? 0 : pick(1, 40));
        const int64_t skew = pick(0, 31);
        effects::RuleParams p;
        p.variant = round % 3;
        p.duration = int32_t(pick(0, 5) == 0 ? pick(0, 2) : pick(1, 3000));
        p.invert = pick(0, 1) == 1;
        p.edge = p.variant == 2 ? int32_t(pick(0, 12)) : 0;
        const int64_t total = p.duration + 255 * int64_t(p.edge);
        const std::vector<uint8_t> mask = MakeMask(int(pick(0, 4)), w, h, rng);
        std::vector<uint8_t> n(size_t(w) * h * 4), o(n.size());
        for (auto* v : {&n, &o})
            for (uint8_t& b : *v) b = uint8_t(rng());
        // Pictures whose fourth bytes are 0 (as pictures are) are kept in
        // planes; others as they are.
        if (round % 4 != 0)
            for (size_t i = 3; i < n.size(); i += 4) n[i] = o[i] = 0;
        effects::CRuleFrames frames(mask, w, h, p, n, o);
        std::vector<uint8_t> frame(size_t(stride) * h + 32, kUntouched), want(size_t(w) * 4);
        uint8_t* out = frame.data() + skew;
        int64_t e = 0;
        for (int f = 0; f < 30; ++f) {
            // Time stands still, creeps, jumps, or now and then goes back.
            const int step = int(pick(0, 9));
            e = step == 0  ? e
                : step < 7 ? e + pick(1, 40)
                : step < 9 ? e + pick(0, total / 3 + 1)
                           : pick(0, e);
            if (f == 17) {
                // A frame that no longer holds its picture is drawn whole again.
                for (int64_t y = 0; y < h; ++y) std::memset(out + y * stride, 0x5A, size_t(w) * 4);
                frames.Forget();
            }
            frames.Draw(out, stride, e);
            p.e = e;
            for (int64_t y = 0; y < h; ++y) {
                effects::RuleMix(want.data(), &n[size_t(y * w * 4)], &o[size_t(y * w * 4)],
                                 &mask[size_t(y * w)], w, p);
                ASSERT_EQ(std::vector<uint8_t>(out + y * stride, out + y * stride + w * 4), want)
                    << "round " << round << " frame " << f << " row " << y << " variant " << p.variant
                    << " e " << e << " duration " << p.duration << " edge " << p.edge << " invert "
                    << p.invert;
                for (int64_t i = w * 4; i < stride && y + 1 < h; ++i)
                    ASSERT_EQ(out[y * stride + i], kUntouched) << "padding of row " << y;
            }
        }
    }
}
