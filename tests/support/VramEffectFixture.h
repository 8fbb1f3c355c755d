// A VRAM manager running its effects frame by frame on a manual clock, with a
// displayed "old" picture in slot 0 and a "new" one in slot 2 whose red bytes
// tell them apart (old 10, new 200), and the window painted on demand.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/Surface.h"
#include "graphics/VramManager.h"
#include "platform/Backend.h"
#include "platform/Clock.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/DC.h"
#include "platform/headless/Headless.h"

namespace effect_test {

// Pixels travel as 24-bit values with blue in the low byte and red in bits 16 to 23, the byte
// order both surfaces and the window bitmap are read in. Setup paints two slots with
// position-dependent patterns and displays slot 0. A test then starts an effect, steps it with At,
// and compares what the manager displays or paints with the patterns.
inline uint32_t Bgr(uint8_t b, uint8_t g, uint8_t r) {
    return uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16;
}
// Blue and green wrap at 256, so x = 40, y = 0 gives blue 280 - 256 = 24; only red is the same at
// every position.
inline uint32_t OldPixel(int32_t x, int32_t y) { return Bgr(uint8_t(x * 7 + y), uint8_t(y * 3 + x), 10); }
inline uint32_t NewPixel(int32_t x, int32_t y) { return Bgr(uint8_t(x + y * 5), uint8_t(x * 2), 200); }
inline uint32_t PixelOf(const CSurface& s, int32_t x, int32_t y) {
    const uint8_t* p = s.GetBits() + int64_t(y) * s.GetStride() + int64_t(x) * 4;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}
inline void Paint(CSurface& s, uint32_t (*pixel)(int32_t, int32_t)) {
    const CSurfaceSize size = s.GetSize();
    for (int32_t y = 0; y < size.cy; ++y) {
        for (int32_t x = 0; x < size.cx; ++x) {
            uint8_t* p = s.GetBits() + int64_t(y) * s.GetStride() + int64_t(x) * 4;
            const uint32_t v = pixel(x, y);
            p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16), p[3] = 0;
        }
    }
}

class VramEffectFixture : public ::testing::Test {
protected:
    static constexpr uint32_t kStart = 50000;

    void SetUp() override {
        plat::UseHeadlessBackend();
        plat::headless::Reset();
        clock.Set(kStart);
        vram.FinishEffect();
        (void)vram.TakeFinishedEffect();
        // A failed ASSERT returns from SetUp, and gtest then skips the test body.
        ASSERT_TRUE(vram.Init());
        vram.SetEffectsFrameByFrame(true);
        vram.SetRepaintHandler([this](const plat::RECT&) { ++repaints; });
        Paint(*vram.slots[0], OldPixel);
        ASSERT_TRUE(vram.SetupSlot(2, 640, 480));
        Paint(*vram.slots[2], NewPixel);
        vram.DisplaySlot(0, 0, 0);
        window.Create32(640, 480);
        // Zeroed last, so repaints requested during setup are not counted.
        repaints = 0;
    }

    // The effect's frame `ms` after the start.
    void At(uint32_t ms) {
        // `ms` counts from kStart, not from the previous call: At(100) then At(250) ends at 50250.
        // Clock and tick get the same time, so they cannot disagree.
        clock.Set(kStart + ms);
        vram.TickEffects(kStart + ms);
    }
    // What the window shows now.
    uint32_t Shown(int32_t x, int32_t y) {
        plat::DC dc(&window);
        vram.OnPaint(&dc, nullptr);
        const uint8_t* p = window.Bits() + int64_t(y) * window.Stride() + int64_t(x) * 4;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    }
    // Paints once, so WindowPixel can then read many pixels without the repaint that each Shown
    // call makes.
    void PaintWindow() {
        plat::DC dc(&window);
        vram.OnPaint(&dc, nullptr);
    }
    uint32_t WindowPixel(int32_t x, int32_t y) const {
        const uint8_t* p = window.Bits() + int64_t(y) * window.Stride() + int64_t(x) * 4;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    }
    // Reads the manager's display surface directly, without painting the window.
    uint32_t Displayed(int32_t x, int32_t y) const { return PixelOf(*vram.GetDisplaySurface(), x, y); }

    plat::ManualClock clock{kStart};
    CVramManager vram;
    plat::Bitmap window;
    int repaints = 0;
};

}  // namespace effect_test
