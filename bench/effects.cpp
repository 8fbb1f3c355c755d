// One frame of the screen effects against composing one frame of the window.
// Goal: a frame of a full-screen transition or crossfade costs at most 1.5x a
// compose (BM_ComposeFrame).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "graphics/RuleTransition.h"
#include "graphics/Surface.h"
#include "graphics/VramManager.h"
#include "platform/Clock.h"

namespace {

constexpr uint32_t kStart = 100000;

struct Scene {
    // `sharedBackground`: slot 2 is slot 0 but for a box (a character changing
    // over the same background), else the two differ everywhere.
    explicit Scene(bool sharedBackground = false) {
        vram.Init();
        vram.SetEffectsFrameByFrame(true);
        for (int slot : {0, 2}) {
            if (slot != 0) vram.SetupSlot(slot, 640, 480);
            CSurface& s = *vram.slots[slot];
            for (int32_t y = 0; y < 480; ++y) {
                uint8_t* row = s.GetBits() + int64_t(y) * s.GetStride();
                for (int32_t x = 0; x < 640 * 4; ++x) row[x] = uint8_t(x * (slot + 3) + y);
            }
        }
        if (sharedBackground) {
            CSurface& s = *vram.slots[2];
            plat::RECT out{};
            plat::RECT all{0, 0, 640, 480};
            s.Copy(&out, {0, 0}, vram.slots[0], &all);
            s.FillRectRGB(plat::RECT{200, 80, 440, 480}, 90, 60, 30);
        }
        vram.DisplaySlot(0, 0, 0);
        window.Create32(640, 480);
        snapshot.Create32(640, 480, false);
        vram.SetSnapshotProvider([this] { return &snapshot; });
    }
    // Frames at alternating times, so every tick has a new level to draw.
    void Frames(benchmark::State& state) {
        uint32_t i = 0;
        for (auto _ : state) {
            const uint32_t now = kStart + 1000 + (i++ & 1) * 1000;
            clock.Set(now);
            vram.TickEffects(now);
            benchmark::DoNotOptimize(vram.overlaySurface);
        }
        if (!vram.IsEffectRunning()) state.SkipWithError("the effect ended early");
    }
    plat::ManualClock clock{kStart};
    CVramManager vram;
    plat::Bitmap window;
    CSurface snapshot;
};

// The memory floor of a full-screen frame: a plain loop that reads one or two
// 640x480 pictures of four bytes a pixel and writes one, 32 bytes a step.
typedef uint8_t Bytes32 __attribute__((vector_size(32)));
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define FLOOR_TARGET __attribute__((target("avx2")))
#else
#define FLOOR_TARGET
#endif
FLOOR_TARGET void AverageRows(uint8_t* out, const uint8_t* a, const uint8_t* b, size_t bytes) {
    for (size_t i = 0; i + 32 <= bytes; i += 32) {
        Bytes32 va, vb;
        std::memcpy(&va, a + i, 32);
        std::memcpy(&vb, b + i, 32);
        const Bytes32 r = (va >> 1) + (vb >> 1);
        std::memcpy(out + i, &r, 32);
    }
}
FLOOR_TARGET void CopyRows(uint8_t* out, const uint8_t* a, size_t bytes) {
    for (size_t i = 0; i + 32 <= bytes; i += 32) {
        Bytes32 va;
        std::memcpy(&va, a + i, 32);
        std::memcpy(out + i, &va, 32);
    }
}

void BM_FloorReadOneWriteOne(benchmark::State& state) {
    std::vector<uint8_t> a(640 * 480 * 4, 7), out(a.size());
    for (auto _ : state) {
        CopyRows(out.data(), a.data(), a.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FloorReadOneWriteOne);

void BM_FloorReadTwoWriteOne(benchmark::State& state) {
    std::vector<uint8_t> a(640 * 480 * 4, 7), b(a.size(), 9), out(a.size());
    for (auto _ : state) {
        AverageRows(out.data(), a.data(), b.data(), a.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FloorReadTwoWriteOne);

void BM_ComposeFrame(benchmark::State& state) {
    Scene scene;
    plat::DC dc(&scene.window);
    for (auto _ : state) {
        scene.vram.OnPaint(&dc, nullptr);
        benchmark::DoNotOptimize(scene.window.Bits());
    }
}
BENCHMARK(BM_ComposeFrame);

void BM_TransitionCrossfadeFrame(benchmark::State& state) {
    Scene scene;
    scene.vram.Transition(2, 0, 0, 640, 480, 0, 0, 255000, 0, 0, 0, 0, 17);
    scene.Frames(state);
}
BENCHMARK(BM_TransitionCrossfadeFrame);

// The same over a shared background: after the first frame only the parts
// where the pictures differ are drawn (found once per effect).
void BM_TransitionCrossfadeSharedBackgroundFrame(benchmark::State& state) {
    Scene scene(true);
    scene.vram.Transition(2, 0, 0, 640, 480, 0, 0, 255000, 0, 0, 0, 0, 17);
    scene.Frames(state);
}
BENCHMARK(BM_TransitionCrossfadeSharedBackgroundFrame);

void BM_TransitionDissolveFrame(benchmark::State& state) {
    // The dissolve at its densest: each frame redraws one cell position.
    Scene scene;
    for (auto _ : state) {
        state.PauseTiming();
        scene.vram.FinishEffect();
        scene.clock.Set(kStart);
        scene.vram.Transition(2, 0, 0, 640, 480, 0, 0, 64, 0, 0, 0, 0, 0);
        scene.clock.Set(kStart + 1);
        state.ResumeTiming();
        scene.vram.TickEffects(kStart + 1);
    }
}
BENCHMARK(BM_TransitionDissolveFrame);

void BM_ScreenCrossfadeFrame(benchmark::State& state) {
    Scene scene;
    CSurface* pictures[] = {scene.vram.slots[2]};
    const int32_t durations[] = {255000};
    scene.vram.CrossfadeFullScreen(pictures, durations, 1);
    scene.Frames(state);
}
BENCHMARK(BM_ScreenCrossfadeFrame);

// The whole frame the player sees: the crossfade's tick and the window's paint.
void BM_ScreenCrossfadePaintedFrame(benchmark::State& state) {
    Scene scene;
    CSurface* pictures[] = {scene.vram.slots[2]};
    const int32_t durations[] = {255000};
    scene.vram.CrossfadeFullScreen(pictures, durations, 1);
    plat::DC dc(&scene.window);
    uint32_t i = 0;
    for (auto _ : state) {
        const uint32_t now = kStart + 1000 + (i++ & 1) * 1000;
        scene.clock.Set(now);
        scene.vram.TickEffects(now);
        scene.vram.OnPaint(&dc, nullptr);
        benchmark::DoNotOptimize(scene.window.Bits());
    }
    if (!scene.vram.IsEffectRunning()) state.SkipWithError("the effect ended early");
}
BENCHMARK(BM_ScreenCrossfadePaintedFrame);

void BM_ColourFadeFrame(benchmark::State& state) {
    Scene scene;
    scene.vram.ColourFade(255000, 2, 10, 20, 30);
    scene.Frames(state);
}
BENCHMARK(BM_ColourFadeFrame);

// The mix step alone over every pixel in four-byte rows (as the pixels past a
// row's groups of 32 are drawn, and every pixel where the pictures cannot be
// packed; the mask comes from a data file in the game), halfway through:
// variant 0 blends, 1 cuts, 2 blends a soft edge.
void RuleFrames(benchmark::State& state, int32_t variant) {
    std::vector<uint8_t> mask(640 * 480), a(640 * 480 * 4, 9), b(640 * 480 * 4, 200), out(640 * 480 * 4);
    for (size_t i = 0; i < mask.size(); ++i) mask[i] = uint8_t(i);
    effects::RuleParams p;
    p.variant = variant;
    p.duration = 1000;
    p.edge = variant == 2 ? 4 : 0;
    p.e = variant == 2 ? 1000 : 500;
    for (auto _ : state) {
        effects::RuleMix(out.data(), b.data(), a.data(), mask.data(), int64_t(mask.size()), p);
        benchmark::DoNotOptimize(out.data());
    }
}

// A whole rule transition as the game draws it, into a frame that persists:
// the demo's mask (a ring opening from the centre), the duration the demo
// uses, a frame every 16 ms from the start to the end. The first frame of an
// effect draws every pixel (once per effect, as in the benchmarks above) and is
// left out of the time; each later frame draws the runs of pixels whose mix
// changed since the frame before.
struct RuleEffect {
    explicit RuleEffect(int32_t variant) : a(640 * 480 * 4), b(640 * 480 * 4), out(640 * 480 * 4) {
        std::vector<uint8_t> mask(640 * 480);
        const double maxR = std::hypot(320.0, 240.0);
        for (int32_t y = 0; y < 480; ++y)
            for (int32_t x = 0; x < 640; ++x)
                mask[size_t(y) * 640 + x] =
                    uint8_t(std::lround(255.0 - 254.0 * std::hypot(x - 320.0, y - 240.0) / maxR));
        // Fourth bytes 0, as in every decoded picture.
        for (size_t i = 0; i < a.size(); ++i)
            a[i] = i % 4 == 3 ? 0 : uint8_t(i * 7 + i / 2560), b[i] = i % 4 == 3 ? 0 : uint8_t(i * 3 + 90);
        params.variant = variant;
        params.duration = variant == 2 ? 400 : 900;
        params.edge = variant == 2 ? 2 : 0;
        total = params.duration + 255 * int64_t(params.edge);
        frames.emplace(std::move(mask), 640, 480, params, b, a);
    }
    void Restart() {
        frames->Forget();
        frames->Draw(out.data(), 640 * 4, 0);
        e = 0;
    }
    std::vector<uint8_t> a, b, out;
    effects::RuleParams params;
    int64_t total = 0, e = 0;
    std::optional<effects::CRuleFrames> frames;
};

void RuleEffectFrames(benchmark::State& state, int32_t variant) {
    RuleEffect effect(variant);
    effect.Restart();
    for (auto _ : state) {
        if (effect.e + 16 > effect.total) {
            state.PauseTiming();
            effect.Restart();
            state.ResumeTiming();
        }
        effect.e += 16;
        effect.frames->Draw(effect.out.data(), 640 * 4, effect.e);
        benchmark::DoNotOptimize(effect.out.data());
    }
    state.counters["frames_per_effect"] = double(effect.total / 16);
}

// One 16 ms step in the middle of the effect, drawn again and again (forth and
// back: each draw redraws what differs between the two times).
void RuleMiddleFrames(benchmark::State& state, int32_t variant) {
    RuleEffect effect(variant);
    effect.Restart();
    const int64_t middle = effect.total / 2;
    uint32_t i = 0;
    for (auto _ : state) {
        effect.frames->Draw(effect.out.data(), 640 * 4, middle + (i++ & 1) * 16);
        benchmark::DoNotOptimize(effect.out.data());
    }
}

// The first frame of an effect (once per effect): every pixel, as the effect
// draws it.
void RuleFirstFrames(benchmark::State& state, int32_t variant) {
    RuleEffect effect(variant);
    for (auto _ : state) {
        effect.frames->Forget();
        effect.frames->Draw(effect.out.data(), 640 * 4, effect.total / 2);
        benchmark::DoNotOptimize(effect.out.data());
    }
}

void BM_RuleBlendFirstFrame(benchmark::State& state) { RuleFirstFrames(state, 0); }
BENCHMARK(BM_RuleBlendFirstFrame);
void BM_RuleCutFirstFrame(benchmark::State& state) { RuleFirstFrames(state, 1); }
BENCHMARK(BM_RuleCutFirstFrame);
void BM_RuleSoftEdgeFirstFrame(benchmark::State& state) { RuleFirstFrames(state, 2); }
BENCHMARK(BM_RuleSoftEdgeFirstFrame);

void BM_RuleBlendEffectFrame(benchmark::State& state) { RuleEffectFrames(state, 0); }
BENCHMARK(BM_RuleBlendEffectFrame);
void BM_RuleCutEffectFrame(benchmark::State& state) { RuleEffectFrames(state, 1); }
BENCHMARK(BM_RuleCutEffectFrame);
void BM_RuleSoftEdgeEffectFrame(benchmark::State& state) { RuleEffectFrames(state, 2); }
BENCHMARK(BM_RuleSoftEdgeEffectFrame);
void BM_RuleBlendMiddleFrame(benchmark::State& state) { RuleMiddleFrames(state, 0); }
BENCHMARK(BM_RuleBlendMiddleFrame);
void BM_RuleCutMiddleFrame(benchmark::State& state) { RuleMiddleFrames(state, 1); }
BENCHMARK(BM_RuleCutMiddleFrame);
void BM_RuleSoftEdgeMiddleFrame(benchmark::State& state) { RuleMiddleFrames(state, 2); }
BENCHMARK(BM_RuleSoftEdgeMiddleFrame);

void BM_RuleBlendFrame(benchmark::State& state) { RuleFrames(state, 0); }
BENCHMARK(BM_RuleBlendFrame);

void BM_RuleCutFrame(benchmark::State& state) { RuleFrames(state, 1); }
BENCHMARK(BM_RuleCutFrame);

void BM_RuleSoftEdgeFrame(benchmark::State& state) { RuleFrames(state, 2); }
BENCHMARK(BM_RuleSoftEdgeFrame);

}  // namespace
