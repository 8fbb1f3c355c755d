// Colour fades, rule transitions and the screens' crossfades frame by frame:
// the window at chosen times against the blend formulas, worked out here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "graphics/RuleTransition.h"
#include "io/PackFile.h"
#include "support/ScratchDir.h"
#include "support/VramEffectFixture.h"
#include "tools/picenc/PicEnc.h"

namespace {

using namespace effect_test;

uint32_t Channel(uint32_t v, int c) { return (v >> (8 * c)) & 0xFF; }

// Per channel f(channel index, value).
template <typename F>
uint32_t PerChannel(F f) {
    uint32_t v = 0;
    for (int c = 0; c < 3; ++c) v |= (f(c) & 0xFF) << (8 * c);
    return v;
}

class FadeTest : public VramEffectFixture {};

TEST_F(FadeTest, FadeInAndOutBlendWithTheColour) {
    const uint8_t colour[3] = {30, 60, 90};  // blue, green, red
    struct Case {
        int32_t slot;
        uint32_t at;
        int32_t weight;  // of the picture
    };
    // Level = elapsed x 255 / 510; the picture's weight is the level for a
    // fade-in and 255 - level for a fade-out.
    for (const Case& c : {Case{2, 255, 127}, Case{2, 100, 50}, Case{-1, 255, 128}, Case{-1, 400, 55}}) {
        SCOPED_TRACE(std::to_string(c.slot) + " at " + std::to_string(c.at));
        SetUp();
        vram.ColourFade(510, c.slot, colour[2], colour[1], colour[0]);
        ASSERT_TRUE(vram.IsEffectRunning());
        At(c.at);
        PaintWindow();
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{77, 301}, std::pair{639, 479}}) {
            const uint32_t picture = c.slot >= 0 ? NewPixel(x, y) : OldPixel(x, y);
            const uint32_t want = PerChannel([&](int ch) {
                return (colour[ch] * (255 - c.weight) + Channel(picture, ch) * c.weight) / 255;
            });
            EXPECT_EQ(WindowPixel(x, y), want) << x << "," << y;
        }
        // The displayed slot changes only at the end.
        EXPECT_EQ(Displayed(77, 301), OldPixel(77, 301));
        At(510);
        EXPECT_FALSE(vram.IsEffectRunning());
        EXPECT_EQ(vram.TakeFinishedEffect(), EffectKind::kColourFade);
        EXPECT_EQ(vram.overlaySurface, nullptr);
        const uint32_t end = c.slot >= 0 ? NewPixel(77, 301) : Bgr(colour[0], colour[1], colour[2]);
        EXPECT_EQ(Displayed(77, 301), end);
        EXPECT_EQ(Shown(77, 301), end);
    }
}

TEST_F(FadeTest, FadesWithNothingToFadeEndAtOnce) {
    // From an empty slot: nothing drawn.
    vram.ColourFade(500, 9, 1, 2, 3);
    EXPECT_FALSE(vram.IsEffectRunning());
    EXPECT_EQ(Displayed(4, 4), OldPixel(4, 4));
    // With the display off a fade-out only fills; without a displayed surface it
    // does nothing at all.
    vram.DisplayOff();
    vram.ColourFade(500, -1, 1, 2, 3);
    EXPECT_FALSE(vram.IsEffectRunning());
    EXPECT_EQ(Displayed(4, 4), Bgr(3, 2, 1));
    vram.SetupSlot(0, 0, 0);
    vram.ColourFade(500, -1, 1, 2, 3);
    EXPECT_FALSE(vram.IsEffectRunning());
    // Duration 0 is the final picture at once.
    SetUp();
    vram.ColourFade(0, 2, 1, 2, 3);
    EXPECT_FALSE(vram.IsEffectRunning());
    EXPECT_EQ(Displayed(4, 4), NewPixel(4, 4));
}

TEST_F(FadeTest, SkippedFadeEndsOnItsFinalPicture) {
    vram.ColourFade(1000, -1, 9, 8, 7);
    At(100);
    EXPECT_TRUE(vram.SkipEffect());
    EXPECT_FALSE(vram.IsEffectRunning());
    EXPECT_EQ(vram.TakeFinishedEffect(), EffectKind::kColourFade);
    EXPECT_EQ(Displayed(300, 200), Bgr(7, 8, 9));
    EXPECT_EQ(vram.overlaySurface, nullptr);
}

// ---- rule transitions ----

class RuleTest : public VramEffectFixture {
protected:
    void SetUp() override {
        VramEffectFixture::SetUp();
        dir.MakeFolder("DATA");
        // 4 x 2 grey levels, stretched to the screen: column x / 160, row y / 240.
        dir.Write("DATA/RULE.BMP", picenc::EncodeRuleBmp(4, 2, {0, 64, 128, 255, 192, 32, 1, 128}));
        pack = std::make_unique<CPackFile>(dir.Path() + "/", "DATA");
        vram.SetDataPack(pack.get());
    }
    static int32_t MaskAt(int32_t x, int32_t y) {
        static const int32_t levels[8] = {0, 64, 128, 255, 192, 32, 1, 128};
        return levels[(y / 240) * 4 + x / 160];
    }
    // Ticks of at most 200 ms up to `ms`: E grows by at most 200 per frame.
    void RunTo(uint32_t from, uint32_t ms) {
        for (uint32_t t = from; t < ms; t = std::min(t + 200, ms)) At(std::min(t + 200, ms));
    }

    ScratchDir dir;
    std::unique_ptr<CPackFile> pack;
};

TEST_F(RuleTest, HardCutSwitchesBrightAreasFirst) {
    vram.RuleTransition(1, 2, 1000, 0, 0, "RULE.BMP");
    ASSERT_TRUE(vram.IsEffectRunning());
    At(0);  // 0 %: nothing has switched
    PaintWindow();
    for (int32_t y = 100; y < 480; y += 240) {
        for (int32_t x = 80; x < 640; x += 160) EXPECT_EQ(WindowPixel(x, y), OldPixel(x, y)) << x << "," << y;
    }
    RunTo(0, 500);  // 50 %: t = 128, a pixel switches when 0 < 256 - m < 128
    PaintWindow();
    for (int32_t y = 100; y < 480; y += 240) {
        for (int32_t x = 80; x < 640; x += 160) {
            const int32_t m = MaskAt(x, y);
            const bool switched = m != 0 && 256 - m < 128;
            EXPECT_EQ(WindowPixel(x, y), switched ? NewPixel(x, y) : OldPixel(x, y)) << x << "," << y;
        }
    }
    RunTo(500, 1000);  // 100 %
    EXPECT_FALSE(vram.IsEffectRunning());
    EXPECT_EQ(vram.TakeFinishedEffect(), EffectKind::kRuleTransition);
    EXPECT_EQ(Displayed(80, 100), NewPixel(80, 100));
    EXPECT_EQ(vram.overlaySurface, nullptr);
    EXPECT_EQ(vram.effectInProgress, 0);
}

TEST_F(RuleTest, BlendAndSoftEdgeMixByTheirFormulas) {
    // Blend at 50 %: t = 500 x 1024 / 1000 - 512 = 0, so the new picture's weight
    // is the mask value (0 keeps the old picture).
    vram.RuleTransition(0, 2, 1000, 0, 0, "RULE.BMP");
    RunTo(0, 500);
    PaintWindow();
    for (int32_t x = 80; x < 640; x += 160) {
        const int32_t w = MaskAt(x, 100);
        const uint32_t want = PerChannel([&](int c) {
            return (Channel(NewPixel(x, 100), c) * w + Channel(OldPixel(x, 100), c) * (255 - w)) / 256;
        });
        EXPECT_EQ(WindowPixel(x, 100), want) << x;
    }
    vram.FinishEffect();

    // Soft edge 2, duration 400: a pixel starts at 2 x (256 - m) ms and takes
    // 400 ms (m = 0 starts at once).
    SetUp();
    vram.RuleTransition(2, 2, 400, 0, 2, "RULE.BMP");
    RunTo(0, 500);
    PaintWindow();
    for (int32_t y = 100; y < 480; y += 240) {
        for (int32_t x = 80; x < 640; x += 160) {
            const int32_t m = MaskAt(x, y), mm = m ? 256 - m : 0;
            const int64_t s = 500 - 2 * mm;
            uint32_t want;
            if (s < 0) {
                want = OldPixel(x, y);
            } else if (s >= 400) {
                want = NewPixel(x, y);
            } else {
                const int64_t a = std::min<int64_t>(255, s * 255 / 400);
                want = PerChannel([&](int c) {
                    return uint32_t(
                        (Channel(NewPixel(x, y), c) * a + Channel(OldPixel(x, y), c) * (255 - a)) / 256);
                });
            }
            EXPECT_EQ(WindowPixel(x, y), want) << x << "," << y;
        }
    }
    RunTo(500, 910);  // total = 400 + 255 x 2
    EXPECT_FALSE(vram.IsEffectRunning());
    EXPECT_EQ(Displayed(80, 100), NewPixel(80, 100));
}

TEST_F(RuleTest, ASlowFrameAdvancesTheEffectBy200msOnly) {
    vram.RuleTransition(1, 2, 1000, 0, 0, "RULE.BMP");
    At(900);  // counts as 200 ms: t = 51, only m = 255 (256 - m = 1) has switched
    PaintWindow();
    EXPECT_EQ(WindowPixel(3 * 160 + 5, 5), NewPixel(3 * 160 + 5, 5));
    EXPECT_EQ(WindowPixel(4, 245), OldPixel(4, 245));  // m = 192
    EXPECT_TRUE(vram.IsEffectRunning());
    EXPECT_TRUE(vram.SkipEffect());
    EXPECT_EQ(Displayed(4, 245), NewPixel(4, 245));
}

TEST_F(RuleTest, BadOrMissingMasksDrawNothing) {
    auto bmp = picenc::EncodeRuleBmp(4, 2, {1, 2, 3, 4, 5, 6, 7, 8});
    auto put32 = [](picenc::Bytes& b, size_t at, int32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(uint32_t(v) >> (8 * i));
    };
    picenc::Bytes tooWide = bmp, negative = bmp, zero = bmp, huge = bmp;
    put32(tooWide, 18, 400);  // 400 x 2 bytes are not in the file
    put32(negative, 22, -2);
    put32(zero, 18, 0);
    put32(huge, 18, 0x10000), put32(huge, 22, 0x10000);  // W x H wraps 32 bits
    dir.Write("DATA/WIDE.BMP", tooWide);
    dir.Write("DATA/NEG.BMP", negative);
    dir.Write("DATA/ZERO.BMP", zero);
    dir.Write("DATA/HUGE.BMP", huge);
    dir.Write("DATA/SHORT.BMP", picenc::Bytes(bmp.begin(), bmp.begin() + 60));
    for (const char* name : {"WIDE.BMP", "NEG.BMP", "ZERO.BMP", "HUGE.BMP", "SHORT.BMP", "NONE.BMP"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(effects::LoadRuleMask(*pack, name).empty());
        vram.RuleTransition(1, 2, 1000, 0, 0, name);
        EXPECT_FALSE(vram.IsEffectRunning());
        EXPECT_EQ(Displayed(500, 10), OldPixel(500, 10));
    }
    // The good mask scales by nearest neighbour.
    const auto mask = effects::LoadRuleMask(*pack, "RULE.BMP");
    ASSERT_EQ(mask.size(), 640u * 480u);
    for (const auto& [x, y] :
         {std::pair{0, 0}, std::pair{639, 479}, std::pair{160, 239}, std::pair{159, 240}})
        EXPECT_EQ(mask[size_t(y) * 640 + x], MaskAt(x, y)) << x << "," << y;
}

// ---- the screens' crossfades ----

class CrossfadeTest : public VramEffectFixture {
protected:
    void SetUp() override {
        VramEffectFixture::SetUp();
        snapshot = std::make_unique<CSurface>();
        ASSERT_TRUE(snapshot->Create32(640, 480, false));
        Paint(*snapshot, OldPixel);
        vram.SetSnapshotProvider([this] { return snapshot.get(); });
    }
    std::unique_ptr<CSurface> snapshot;
};

TEST_F(CrossfadeTest, RectFadesIntoTheSnapshot) {
    vram.CrossfadeRect(vram.slots[2], 10, 20, 100, 50, 300, 200, 510);
    ASSERT_TRUE(vram.IsEffectRunning());
    EXPECT_EQ(vram.effectInProgress, 1);
    At(255);  // level 127, in the overlay at the destination
    PaintWindow();
    const uint32_t o = OldPixel(305, 210), n = NewPixel(15, 30);
    EXPECT_EQ(WindowPixel(305, 210), PerChannel([&](int c) {
                  return Channel(o, c) - Channel(o, c) * 127 / 255 + Channel(n, c) * 127 / 255;
              }));
    EXPECT_EQ(PixelOf(*snapshot, 305, 210), o);
    // A partial paint takes the overlay from its own rectangle's corner.
    plat::Bitmap part;
    part.Create32(20, 20);
    plat::DC dc(&part);
    vram.PaintRect(plat::RECT{300, 200, 320, 220}, &dc, 0, 0);
    EXPECT_EQ(part.Bits()[10 * part.Stride() + 5 * 4 + 2], (WindowPixel(305, 210) >> 16) & 0xFF);
    EXPECT_EQ(part.Bits()[10 * part.Stride() + 5 * 4], WindowPixel(305, 210) & 0xFF);
    At(510);
    EXPECT_FALSE(vram.IsEffectRunning());
    EXPECT_EQ(vram.TakeFinishedEffect(), EffectKind::kCrossfade);
    EXPECT_EQ(PixelOf(*snapshot, 305, 210), n);
    EXPECT_EQ(PixelOf(*snapshot, 299, 210), OldPixel(299, 210));
    EXPECT_EQ(vram.effectInProgress, 0);
    EXPECT_EQ(vram.overlaySurface, nullptr);
}

TEST_F(CrossfadeTest, APicturesFourthBytesDoNotChangeItsFade) {
    // The same picture with its fourth bytes set: the fade keeps only the colour,
    // so every frame must show the same.
    CSurface marked;
    ASSERT_TRUE(marked.Create32(640, 480, false));
    Paint(marked, NewPixel);
    for (int32_t y = 0; y < 480; ++y)
        for (int32_t x = 0; x < 640; ++x)
            marked.GetBits()[int64_t(y) * marked.GetStride() + x * 4 + 3] = 0x5A;
    auto frames = [&](const CSurface* source) {
        Paint(*snapshot, OldPixel);
        std::vector<std::vector<uint8_t>> seen;
        auto grab = [&] {
            PaintWindow();
            std::vector<uint8_t> colour;
            for (int32_t y = 0; y < 480; ++y)
                for (int32_t x = 0; x < 640; ++x) {
                    const uint32_t p = WindowPixel(x, y);
                    colour.insert(colour.end(), {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16)});
                }
            seen.push_back(std::move(colour));
        };
        clock.Set(kStart);
        vram.CrossfadeRect(source, 10, 20, 300, 200, 40, 30, 510);
        EXPECT_TRUE(vram.IsEffectRunning());
        grab();  // before the first frame: the overlay as the fade left it
        for (uint32_t t : {1u, 100u, 255u, 509u}) {
            At(t);
            grab();
        }
        At(510);
        EXPECT_FALSE(vram.IsEffectRunning());
        grab();
        return seen;
    };
    const auto plain = frames(vram.slots[2]);
    const auto marks = frames(&marked);
    ASSERT_EQ(plain.size(), marks.size());
    for (size_t i = 0; i < plain.size(); ++i) EXPECT_TRUE(plain[i] == marks[i]) << "frame " << i;
    // And the frames are the fade's, not one picture throughout.
    EXPECT_FALSE(plain[1] == plain[3]);
}

TEST_F(CrossfadeTest, PaintsThatTheOverlayCoversOnlyInPartStillShowThePicture) {
    vram.CrossfadeRect(vram.slots[2], 10, 20, 100, 50, 300, 200, 510);
    At(255);  // level 127
    struct Case {
        plat::RECT update;
        plat::POINT inside, outside;
    };
    for (const Case& c : {Case{{290, 190, 310, 215}, {305, 210}, {295, 195}},  // over an edge
                          Case{{300, 200, 400, 250}, {399, 249}, {-1, -1}},    // wholly inside
                          Case{{0, 0, 640, 480}, {305, 210}, {299, 210}}}) {
        std::memset(window.Bits(), 0x77, size_t(window.Stride()) * 480);
        plat::DC dc(&window);
        vram.OnPaint(&dc, &c.update);
        const int32_t dx = c.inside.x - 300, dy = c.inside.y - 200;
        const uint32_t o = OldPixel(c.inside.x, c.inside.y), n = NewPixel(10 + dx, 20 + dy);
        EXPECT_EQ(WindowPixel(c.inside.x, c.inside.y), PerChannel([&](int k) {
                      return Channel(o, k) - Channel(o, k) * 127 / 255 + Channel(n, k) * 127 / 255;
                  }));
        if (c.outside.x >= 0) {
            EXPECT_EQ(WindowPixel(c.outside.x, c.outside.y), OldPixel(c.outside.x, c.outside.y));
        }
    }
}

TEST_F(CrossfadeTest, ChainRunsItsStagesAndSkipsOneAtATime) {
    CSurface second;
    ASSERT_TRUE(second.Create32(640, 480, false));
    Paint(second, OldPixel);  // back to the old picture
    CSurface* pictures[] = {vram.slots[2], &second};
    const int32_t durations[] = {255, 255};
    vram.CrossfadeFullScreen(pictures, durations, 2);
    ASSERT_TRUE(vram.IsEffectRunning());
    At(300);  // stage 2 at 45 ms: level 45 from the new picture to the old
    PaintWindow();
    const uint32_t n = NewPixel(8, 9), o = OldPixel(8, 9);
    EXPECT_EQ(WindowPixel(8, 9), PerChannel([&](int c) {
                  return Channel(n, c) - Channel(n, c) * 45 / 255 + Channel(o, c) * 45 / 255;
              }));
    EXPECT_TRUE(vram.SkipEffect());  // ends the second stage, the last
    EXPECT_FALSE(vram.IsEffectRunning());
    EXPECT_EQ(PixelOf(*snapshot, 8, 9), o);

    // A skip in the first stage moves on to the second.
    SetUp();
    Paint(second, NewPixel);
    CSurface* again[] = {&second, vram.slots[2]};
    vram.CrossfadeFullScreen(again, durations, 2);
    At(10);
    EXPECT_TRUE(vram.SkipEffect());
    EXPECT_TRUE(vram.IsEffectRunning());
    At(265);
    EXPECT_FALSE(vram.IsEffectRunning());
    EXPECT_EQ(PixelOf(*snapshot, 8, 9), NewPixel(8, 9));
}

TEST_F(CrossfadeTest, CountZeroAndDurationZeroEndAtOnce) {
    CSurface* pictures[] = {vram.slots[2]};
    const int32_t zero[] = {0};
    vram.CrossfadeFullScreen(pictures, zero, 0);  // nothing to fade to
    EXPECT_FALSE(vram.IsEffectRunning());
    EXPECT_EQ(PixelOf(*snapshot, 8, 9), OldPixel(8, 9));
    vram.CrossfadeFullScreen(pictures, zero, 1);  // a stage of no length: a copy
    EXPECT_FALSE(vram.IsEffectRunning());
    EXPECT_EQ(PixelOf(*snapshot, 8, 9), NewPixel(8, 9));
    EXPECT_EQ(vram.effectInProgress, 0);
    EXPECT_EQ(vram.overlaySurface, nullptr);
    // Without a snapshot nothing happens.
    vram.SetSnapshotProvider(nullptr);
    vram.CrossfadeRect(vram.slots[2], 0, 0, 10, 10, 0, 0, 100);
    EXPECT_FALSE(vram.IsEffectRunning());
}

}  // namespace

namespace {

// Four bytes of `s` at (x, y), the fourth included.
uint32_t Bytes4(const CSurface& s, int32_t x, int32_t y) {
    const uint8_t* p = s.GetBits() + int64_t(y) * s.GetStride() + int64_t(x) * 4;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint32_t Blend(uint32_t from, uint32_t to, int32_t level) {
    return PerChannel([&](int c) {
        return Channel(from, c) - Channel(from, c) * level / 255 + Channel(to, c) * level / 255;
    });
}

}  // namespace

// Rectangles of any size and place, clipped by either picture, between
// pictures equal in parts: every frame's overlay is the blend of the two.
TEST_F(CrossfadeTest, EveryFrameBlendsThePicturesWhereverTheyDiffer) {
    std::mt19937 rng(5);
    auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
    for (int round = 0; round < 16; ++round) {
        SetUp();
        const int32_t sx = pick(-40, 600), sy = pick(-40, 460), w = pick(1, 700), h = pick(1, 200);
        const int32_t dx = pick(-40, 620), dy = pick(-40, 470), duration = pick(40, 3000);
        // The source shows the snapshot's picture where it lands, but for a few
        // patches of another picture or of another red.
        CSurface source;
        ASSERT_TRUE(source.Create32(640, 480, false));
        std::vector<plat::RECT> patches;
        for (int k = pick(0, 4); k > 0; --k) {
            const int32_t px = pick(0, 639), py = pick(0, 479);
            patches.push_back(plat::RECT{px, py, px + pick(1, 300), py + pick(1, 100)});
        }
        for (int32_t y = 0; y < 480; ++y) {
            for (int32_t x = 0; x < 640; ++x) {
                int patch = 0;  // 1 another picture, 2 another red only
                for (size_t k = 0; k < patches.size(); ++k) {
                    const plat::RECT& r = patches[k];
                    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) patch = 1 + int(k % 2);
                }
                uint32_t v = OldPixel(x - sx + dx, y - sy + dy);
                if (patch == 1) v = NewPixel(x, y);
                if (patch == 2) v ^= 0x400000;
                uint8_t* p = source.GetBits() + int64_t(y) * source.GetStride() + int64_t(x) * 4;
                p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16), p[3] = uint8_t(x);
            }
        }
        vram.CrossfadeRect(&source, sx, sy, w, h, dx, dy, duration);
        // The part of the rectangle inside both pictures.
        const int32_t i0 = std::max({0, -sx, -dx}), i1 = std::min({w, 640 - sx, 640 - dx});
        const int32_t j0 = std::max({0, -sy, -dy}), j1 = std::min({h, 480 - sy, 480 - dy});
        if (i1 <= i0 || j1 <= j0) {
            EXPECT_FALSE(vram.IsEffectRunning()) << "round " << round;
            continue;
        }
        ASSERT_TRUE(vram.IsEffectRunning()) << "round " << round;
        for (uint32_t t = 0; vram.IsEffectRunning(); t += uint32_t(pick(0, duration / 4 + 1))) {
            At(t);
            if (!vram.IsEffectRunning()) break;
            const int32_t level = int32_t(std::min<int64_t>(255, int64_t(t) * 255 / duration));
            const CSurface& frame = *vram.overlaySurface;
            for (int32_t j = 0; j < j1 - j0; ++j) {
                for (int32_t i = 0; i < i1 - i0; ++i) {
                    const uint32_t want = Blend(OldPixel(dx + i0 + i, dy + j0 + j),
                                                PixelOf(source, sx + i0 + i, sy + j0 + j), level);
                    ASSERT_EQ(Bytes4(frame, i, j), want)
                        << "round " << round << " t " << t << " at " << i << "," << j;
                }
            }
        }
        EXPECT_EQ(PixelOf(*snapshot, dx + i0, dy + j0), PixelOf(source, sx + i0, sy + j0));
    }
}

// A chain whose pictures share large parts: each stage's frames blend the
// stage's two pictures everywhere.
TEST_F(CrossfadeTest, ChainFramesBlendEachStagesPictures) {
    CSurface a, b, c;
    for (CSurface* s : {&a, &b, &c}) ASSERT_TRUE(s->Create32(640, 480, false));
    Paint(a, OldPixel);
    Paint(b, OldPixel);
    Paint(c, NewPixel);
    // a differs from the snapshot's old picture in a band, b from a in a box.
    a.FillRectRGB(plat::RECT{0, 100, 640, 140}, 1, 2, 3);
    b.FillRectRGB(plat::RECT{33, 7, 97, 301}, 200, 100, 50);
    // Fourth bytes of pictures never reach a frame.
    for (int32_t y = 0; y < 480; ++y)
        for (int32_t x = 0; x < 640; ++x) b.GetBits()[int64_t(y) * b.GetStride() + x * 4 + 3] = 0x77;
    CSurface* pictures[] = {&a, &b, &c};
    const int32_t durations[] = {300, 200, 400};
    vram.CrossfadeFullScreen(pictures, durations, 3);
    const CSurface* from[] = {nullptr, &a, &b};
    // A stage's last frame is far from its end, so what it leaves differs from
    // the next stage's pictures where they are equal.
    for (uint32_t t : {0u, 17u, 150u, 301u, 420u, 555u, 700u, 899u}) {
        At(t);
        ASSERT_TRUE(vram.IsEffectRunning()) << t;
        const int stage = t < 300 ? 0 : t < 500 ? 1 : 2;
        const uint32_t e = t - (stage == 0 ? 0 : stage == 1 ? 300 : 500);
        const int32_t level = int32_t(e * 255 / uint32_t(durations[stage]));
        for (int32_t y = 0; y < 480; y += 3) {
            for (int32_t x = 0; x < 640; ++x) {
                const uint32_t old = stage == 0 ? OldPixel(x, y) : PixelOf(*from[stage], x, y);
                ASSERT_EQ(Bytes4(*vram.overlaySurface, x, y),
                          Blend(old, PixelOf(*pictures[stage], x, y), level))
                    << "t " << t << " at " << x << "," << y;
            }
        }
    }
    At(900);
    EXPECT_FALSE(vram.IsEffectRunning());
    EXPECT_EQ(PixelOf(*snapshot, 40, 50), NewPixel(40, 50));
}

// Stages that end before any frame between their pictures is drawn (a tick at
// their start, then one past their end): the next stage still fades from the
// picture the stage before ended on, and the overlay shows that picture at its
// level 0.
TEST_F(CrossfadeTest, AStageOverBeforeItsFirstFrameHandsItsPictureOn) {
    CSurface a, b;
    for (CSurface* s : {&a, &b}) ASSERT_TRUE(s->Create32(640, 480, false));
    Paint(a, NewPixel);
    Paint(b, OldPixel);
    b.FillRectRGB(plat::RECT{10, 10, 300, 200}, 9, 99, 199);
    CSurface* pictures[] = {vram.slots[2], &a, &b};
    const int32_t durations[] = {2, 3, 300};
    vram.CrossfadeFullScreen(pictures, durations, 3);
    At(0);
    ASSERT_TRUE(vram.IsEffectRunning());
    EXPECT_EQ(Bytes4(*vram.overlaySurface, 20, 20), OldPixel(20, 20));
    At(5);  // both short stages over: the last at level 0
    ASSERT_TRUE(vram.IsEffectRunning());
    EXPECT_EQ(Bytes4(*vram.overlaySurface, 20, 20), PixelOf(a, 20, 20));
    At(155);  // the last stage at 150 ms
    for (const auto& [x, y] : {std::pair{20, 20}, std::pair{400, 300}})
        EXPECT_EQ(Bytes4(*vram.overlaySurface, x, y), Blend(PixelOf(a, x, y), PixelOf(b, x, y), 127))
            << x << "," << y;
    At(305);
    EXPECT_FALSE(vram.IsEffectRunning());
    EXPECT_EQ(PixelOf(*snapshot, 20, 20), PixelOf(b, 20, 20));
}
