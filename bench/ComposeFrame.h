// The reference every frame benchmark is measured against: a 640x480 frame composed
// from a displayed slot of one colour, with no message window open.
#pragma once

#include <benchmark/benchmark.h>

#include "graphics/VramManager.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/DC.h"

struct PlainFrame {
    CVramManager vram;
    plat::Bitmap window;
    PlainFrame() {
        vram.Init();
        vram.ClearSlot(0, 10, 20, 30);
        vram.DisplaySlot(0, 0, 0);
        window.Create32(640, 480);
    }
    void Compose() {
        plat::DC dc(&window);
        vram.OnPaint(&dc, nullptr);
    }
};

inline void RunPlainCompose(benchmark::State& state) {
    PlainFrame frame;
    for (auto _ : state) {
        frame.Compose();
        benchmark::DoNotOptimize(frame.window.Bits());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 640 * 480 * 4);
}
