// Transitions as frame-by-frame effects: the picture at chosen times against a
// reference worked out here from each type's timing, the speed scaling, the
// degenerate parameters, and skips ending on the final picture.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/Random.h"
#include "support/VramEffectFixture.h"

namespace {

using namespace effect_test;

class TransitionTest : public VramEffectFixture {
protected:
    // A full-screen transition from slot 2.
    void Start(int32_t type, int32_t duration, int32_t p1 = 0, int32_t p2 = 0, int32_t p3 = 0,
               int32_t p4 = 0) {
        vram.Transition(2, 0, 0, 640, 480, 0, 0, duration, p1, p2, p3, p4, type);
    }
    // Counts the pixels of the displayed picture that differ from the reference
    // (new where `isNew`, else old); reports the first.
    int Mismatches(const std::function<bool(int32_t, int32_t)>& isNew, const std::string& what) {
        int bad = 0;
        for (int32_t y = 0; y < 480; ++y) {
            for (int32_t x = 0; x < 640; ++x) {
                const uint32_t want = isNew(x, y) ? NewPixel(x, y) : OldPixel(x, y);
                if (Displayed(x, y) != want && bad++ == 0)
                    ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") is " << std::hex
                                  << Displayed(x, y) << " not " << want;
            }
        }
        return bad;
    }
    void ExpectEnded(EffectKind kind = EffectKind::kTransition) {
        EXPECT_FALSE(vram.IsEffectRunning());
        EXPECT_EQ(vram.TakeFinishedEffect(), kind);
        EXPECT_EQ(vram.effectInProgress, 0);
        EXPECT_EQ(vram.overlaySurface, nullptr);
    }
};

TEST_F(TransitionTest, HardAndSplitWipesFollowTheClock) {
    struct Case {
        int32_t type, duration;
        uint32_t at;
        std::function<bool(int32_t, int32_t)> isNew;
    };
    // Wipes move elapsed x extent / duration lines; split wipes half of that
    // extent ((L + 1) / 2) from the centre outwards (22, 24) or inwards (23, 25).
    const Case cases[] = {
        {1, 640, 100, [](int32_t x, int32_t) { return x < 100; }},
        {2, 1280, 300, [](int32_t x, int32_t) { return x >= 640 - 150; }},
        {3, 480, 70, [](int32_t, int32_t y) { return y < 70; }},
        {4, 960, 500, [](int32_t, int32_t y) { return y >= 480 - 250; }},
        {22, 320, 100, [](int32_t x, int32_t) { return x >= 220 && x < 420; }},
        {23, 320, 100, [](int32_t x, int32_t) { return x < 100 || x >= 540; }},
        {24, 240, 60, [](int32_t, int32_t y) { return y >= 180 && y < 300; }},
        {25, 240, 60, [](int32_t, int32_t y) { return y < 60 || y >= 420; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        SetUp();
        Start(c.type, c.duration);
        EXPECT_TRUE(vram.IsEffectRunning());
        EXPECT_EQ(vram.effectInProgress, 1);
        EXPECT_EQ(Mismatches([](int32_t, int32_t) { return false; }, "before the first frame"), 0);
        At(c.at);
        EXPECT_EQ(Mismatches(c.isNew, "mid-way"), 0);
        // What the window shows is the displayed picture, without message windows.
        EXPECT_EQ(Shown(5, 5), Displayed(5, 5));
        At(uint32_t(c.duration) - 1);
        EXPECT_TRUE(vram.IsEffectRunning());
        At(uint32_t(c.duration));
        EXPECT_EQ(Mismatches([](int32_t, int32_t) { return true; }, "at the end"), 0);
        ExpectEnded();
    }
}

TEST_F(TransitionTest, BandsAndStripsRevealTheirSlicesStepByStep) {
    // Type 13, period 40, band 10: 4 steps of 100 ms, step k shows rows with
    // y mod 40 in [10k, 10k + 10).
    Start(13, 400, 40, 10);
    At(0);
    EXPECT_EQ(Mismatches([](int32_t, int32_t y) { return y % 40 < 10; }, "band step 0"), 0);
    At(250);
    EXPECT_EQ(Mismatches([](int32_t, int32_t y) { return y % 40 < 30; }, "band step 2"), 0);
    At(400);
    EXPECT_EQ(Mismatches([](int32_t, int32_t) { return true; }, "bands done"), 0);
    ExpectEnded();

    // Type 16 (along x), period 64, thickness 16: 2 passes over 10 periods, 20
    // steps of 50 ms; step k = pass r, period t shows strip A [16r + 64t, +16)
    // and strip B mirrored from 640.
    SetUp();
    Start(16, 1000, 64, 16);
    auto shownBy = [](int32_t steps) {
        return [steps](int32_t x, int32_t) {
            for (int32_t k = 0; k < steps; ++k) {
                const int32_t r = k / 10, t = k % 10, c = 16 * r;
                const int32_t a = c + 64 * t, b = 640 - c - 64 * t;
                if ((x >= a && x < a + 16) || (x >= b - 16 && x < b)) return true;
            }
            return false;
        };
    };
    At(0);
    EXPECT_EQ(Mismatches(shownBy(1), "strip step 0"), 0);
    At(620);  // steps 0..12
    EXPECT_EQ(Mismatches(shownBy(13), "strip step 12"), 0);
    At(1000);
    EXPECT_EQ(Mismatches([](int32_t, int32_t) { return true; }, "strips done"), 0);
    ExpectEnded();
}

TEST_F(TransitionTest, DegenerateBandsAndStripsEndOnTime) {
    // Values below 1 and a band wider than its period once never ended or
    // divided by zero; they now count as 1 and end with the duration.
    const int32_t params[][3] = {{13, -5, -3}, {14, 3, 10}, {13, 0, 0}, {15, -1, 4}, {16, 2, -7}, {15, 1, 1}};
    for (const auto& p : params) {
        SCOPED_TRACE(std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]));
        SetUp();
        Start(p[0], 300, p[1], p[2]);
        At(150);
        At(300);
        EXPECT_EQ(Mismatches([](int32_t, int32_t) { return true; }, "end"), 0);
        ExpectEnded();
    }
    // A period far beyond the picture draws its few visible steps and ends.
    SetUp();
    Start(15, 100, 0x7FFFFFFF, 1);
    At(100);
    EXPECT_EQ(Mismatches([](int32_t, int32_t) { return true; }, "huge period"), 0);
    ExpectEnded();
}

TEST_F(TransitionTest, DissolveDrawsItsCellPositionsInTheDrawnOrder) {
    plat::SeedRandom(1234);
    Start(0, 640);
    // The same order, drawn again here: the r-th free position of 64.
    plat::SeedRandom(1234);
    int order[64];
    bool used[64] = {};
    for (int k = 0; k < 64; ++k) order[k] = plat::Random() % (64 - k) + 1;
    int positions[63];
    for (int n = 0; n < 63; ++n) {
        int r = order[n];
        for (int c = 0; c < 64; ++c) {
            if (used[c]) continue;
            if (--r == 0) {
                used[c] = true;
                positions[n] = c;
                break;
            }
        }
    }
    auto drawn = [&](int steps) {
        return [&, steps](int32_t x, int32_t y) {
            for (int n = 0; n < steps; ++n) {
                if (positions[n] == (y % 8) * 8 + x % 8) return true;
            }
            return false;
        };
    };
    At(0);  // step 0 is due at once
    EXPECT_EQ(Mismatches(drawn(1), "step 0"), 0);
    At(205);  // step n at n x 640 / 64 = 10n ms: steps 0..20
    EXPECT_EQ(Mismatches(drawn(21), "step 20"), 0);
    At(629);
    EXPECT_EQ(Mismatches(drawn(63), "all steps, before the last wait"), 0);
    At(630);  // 63 x 640 / 64
    EXPECT_EQ(Mismatches([](int32_t, int32_t) { return true; }, "end"), 0);
    ExpectEnded();
}

TEST_F(TransitionTest, SoftWipeHasAFullTrailAndAnUntouchedLead) {
    // Step k is due after (k - 1) x d / (w + 32) = 2 (k - 1) ms here; after step
    // K the columns up to K - 16 are complete and those from K on untouched.
    Start(5, 2 * (640 + 32));
    At(200);  // steps 0..101
    for (int32_t y = 0; y < 480; y += 7) {
        for (int32_t x = 0; x <= 85; ++x) ASSERT_EQ(Displayed(x, y), NewPixel(x, y)) << x << "," << y;
        for (int32_t x = 101; x < 640; ++x) ASSERT_EQ(Displayed(x, y), OldPixel(x, y)) << x << "," << y;
    }
    // Inside the band each column has received one row of 16 per step.
    int changed = 0;
    for (int32_t y = 0; y < 16; ++y) changed += Displayed(93, y) == NewPixel(93, y);
    EXPECT_EQ(changed, 101 - 93);
    At(2 * (640 + 15));
    EXPECT_EQ(Mismatches([](int32_t, int32_t) { return true; }, "end"), 0);
    ExpectEnded();
}

TEST_F(TransitionTest, MosaicsSampleTheirBlocksAndMosaicOutEndsBlack) {
    // A 16 x 16 rectangle: 4 levels, 125 ms each.
    vram.Transition(2, 0, 0, 16, 16, 100, 50, 500, 0, 0, 0, 0, 11);
    At(0);  // blocks of 16: the centre sample (8, 8)
    EXPECT_EQ(Displayed(100, 50), NewPixel(8, 8));
    EXPECT_EQ(Displayed(115, 65), NewPixel(8, 8));
    EXPECT_EQ(Displayed(116, 50), OldPixel(116, 50));
    At(130);  // blocks of 8: samples (4 + 8i, 4 + 8j)
    EXPECT_EQ(Displayed(100 + 9, 50 + 2), NewPixel(12, 4));
    EXPECT_EQ(Displayed(100 + 3, 50 + 15), NewPixel(4, 12));
    At(499);  // blocks of 2
    EXPECT_EQ(Displayed(100 + 5, 50 + 6), NewPixel(5, 7));
    At(500);
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 16; ++x) ASSERT_EQ(Displayed(100 + x, 50 + y), NewPixel(x, y));
    }
    ExpectEnded();

    // Mosaic-out with corner samples: block size 2^j from j x 125 ms, sampled at
    // the block's index; black once the last (16) is due.
    SetUp();
    vram.Transition(2, 0, 0, 16, 16, 200, 50, 500, 0, 0, 0, 0, 10);
    At(130);  // blocks of 2
    EXPECT_EQ(Displayed(200 + 5, 50 + 6), NewPixel(2, 3));
    At(260);  // blocks of 4
    EXPECT_EQ(Displayed(200 + 13, 50 + 1), NewPixel(3, 0));
    At(500);
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 16; ++x) ASSERT_EQ(Displayed(200 + x, 50 + y), 0u);
    }
    ExpectEnded();
}

TEST_F(TransitionTest, GrowingBandsArePacedByTheClock) {
    // Type 26, bands of 40 rows, delay 50 ms, growing over 100 ms: at 175 ms
    // bands 0 and 1 are whole, band 2 has grown 30 rows, band 3 10, band 4 none.
    Start(26, 100, 40, 4, 0, 50);
    At(175);
    EXPECT_EQ(
        Mismatches([](int32_t, int32_t y) { return y < 80 || (y >= 80 && y < 110) || (y >= 120 && y < 130); },
                   "at 175 ms"),
        0);
    At(699);
    EXPECT_TRUE(vram.IsEffectRunning());
    At(700);  // the last band (12) starts at 600 and is whole at 700
    EXPECT_EQ(Mismatches([](int32_t, int32_t) { return true; }, "end"), 0);
    ExpectEnded();
}

TEST_F(TransitionTest, CrossfadeBlendsBothPicturesInTheOverlay) {
    Start(17, 1020);
    At(510);  // level 127
    ASSERT_NE(vram.overlaySurface, nullptr);
    PaintWindow();
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{123, 45}, std::pair{639, 479}}) {
        const uint32_t o = OldPixel(x, y), n = NewPixel(x, y);
        uint32_t want = 0;
        for (int c = 0; c < 3; ++c) {
            const uint32_t ov = (o >> (8 * c)) & 0xFF, nv = (n >> (8 * c)) & 0xFF;
            want |= (ov - ov * 127 / 255 + nv * 127 / 255) << (8 * c);
        }
        EXPECT_EQ(WindowPixel(x, y), want) << x << "," << y;
    }
    // The displayed slot changes only at the end.
    EXPECT_EQ(Displayed(123, 45), OldPixel(123, 45));
    At(1020);
    EXPECT_EQ(Mismatches([](int32_t, int32_t) { return true; }, "end"), 0);
    ExpectEnded();
}

TEST_F(TransitionTest, EffectSpeedScalesTheDuration) {
    EXPECT_EQ(CVramManager::ScaleEffectDuration(1000, 50), 500);
    EXPECT_EQ(CVramManager::ScaleEffectDuration(999, 50), 499);
    EXPECT_EQ(CVramManager::ScaleEffectDuration(-999, 50), -499);
    EXPECT_EQ(CVramManager::ScaleEffectDuration(1000, 150), 0);     // held to 100
    EXPECT_EQ(CVramManager::ScaleEffectDuration(1000, -20), 1000);  // held to 0
    EXPECT_EQ(CVramManager::ScaleEffectDuration(0x7FFFFFFF, 1), 2126008810);

    vram.SetEffectSpeed(50);
    Start(1, 1280);  // runs as 640 ms
    At(100);
    EXPECT_EQ(Mismatches([](int32_t x, int32_t) { return x < 100; }, "speed 50"), 0);
    At(640);
    ExpectEnded();

    // Speed 100: every duration is 0 (a wipe counts it as 1 ms, a crossfade is
    // an immediate copy).
    SetUp();
    vram.SetEffectSpeed(100);
    Start(17, 5000);
    EXPECT_FALSE(vram.IsEffectRunning());
    EXPECT_EQ(Mismatches([](int32_t, int32_t) { return true; }, "speed 100 crossfade"), 0);
    SetUp();
    vram.SetEffectSpeed(100);
    Start(3, 5000);
    At(1);
    EXPECT_EQ(Mismatches([](int32_t, int32_t) { return true; }, "speed 100 wipe"), 0);
    ExpectEnded();
}

TEST_F(TransitionTest, SkipEndsOnTheFinalPictureWhereTheTypeAllowsIt) {
    struct Case {
        int32_t type;
        bool skippable;
        bool black;
    };
    const Case cases[] = {{0, true, false},   {17, true, false}, {1, false, false},  {6, false, false},
                          {9, false, false},  {12, false, true}, {14, false, false}, {16, false, false},
                          {24, false, false}, {27, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        SetUp();
        Start(c.type, 1000, 20, 5, 0, 10);
        At(100);
        EXPECT_EQ(vram.SkipEffect(), c.skippable);
        if (!c.skippable) {
            EXPECT_TRUE(vram.IsEffectRunning());
            vram.FinishEffect();  // what a forced end (closing, skip mode) does
        }
        if (c.black) {
            int black = 0;
            for (int32_t y = 0; y < 480; ++y) {
                for (int32_t x = 0; x < 640; ++x) black += Displayed(x, y) == 0;
            }
            EXPECT_EQ(black, 640 * 480);
        } else
            EXPECT_EQ(Mismatches([](int32_t, int32_t) { return true; }, "final"), 0);
        ExpectEnded();
    }
}

TEST_F(TransitionTest, NothingToShowEndsAtOnce) {
    for (int32_t type : {18, 21, 28, -1}) {
        Start(type, 1000);
        EXPECT_FALSE(vram.IsEffectRunning()) << type;
    }
    vram.Transition(9, 0, 0, 640, 480, 0, 0, 1000, 0, 0, 0, 0, 1);  // an empty slot
    EXPECT_FALSE(vram.IsEffectRunning());
    vram.Transition(2, 0, 0, 640, 480, 700, 0, 1000, 0, 0, 0, 0, 1);  // clipped away
    EXPECT_FALSE(vram.IsEffectRunning());
    EXPECT_EQ(Mismatches([](int32_t, int32_t) { return false; }, "unchanged"), 0);
    EXPECT_EQ(vram.effectInProgress, 0);
}

TEST_F(TransitionTest, TimesWrapAndLongDurationsKeepTheirProportions) {
    // Started 100 ms before the clock wraps, seen 60 ms after it.
    const uint32_t start = 0xFFFFFF9Cu;
    clock.Set(start);
    Start(1, 640);
    clock.Set(start + 160);
    vram.TickEffects(start + 160);
    EXPECT_EQ(Mismatches([](int32_t x, int32_t) { return x < 160; }, "across the wrap"), 0);
    vram.FinishEffect();

    // elapsed x 640 passes 32 bits long before this wipe is half done.
    SetUp();
    Start(1, 100000000);
    At(50000000);
    EXPECT_EQ(Mismatches([](int32_t x, int32_t) { return x < 320; }, "long duration"), 0);
}

TEST_F(TransitionTest, ANewEffectFinishesTheRunningOne) {
    Start(1, 1000);
    At(10);
    vram.Transition(2, 0, 0, 320, 480, 320, 0, 1000, 0, 0, 0, 0, 3);
    EXPECT_EQ(vram.TakeFinishedEffect(), EffectKind::kTransition);
    EXPECT_TRUE(vram.IsEffectRunning());
    // The first wipe's final picture is in place.
    EXPECT_EQ(Displayed(100, 470), NewPixel(100, 470));
}

}  // namespace
