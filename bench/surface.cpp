// Full-frame surface copies against a plain copy of the same bytes, and text drawing
// through the glyph cache (plain, and anti-aliased as the message windows draw it).
#include "graphics/Surface.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/TextCodec.h"

namespace {

constexpr int kW = 640, kH = 480;

void FillPattern(CSurface& s) {
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            s.ColourBitmap().SetPixelValue(x, y, uint32_t((x * 13 + y * 7) & 0xFFFFFF));
}

void BM_PlainCopy(benchmark::State& state) {
    std::vector<uint8_t> a(size_t(kW) * kH * 4, 1), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
    }
}
BENCHMARK(BM_PlainCopy);

// A full-frame copy from a patterned surface by one of the surface's copy operations.
template <typename CopyOp>
void RunFrameCopy(benchmark::State& state, CopyOp copy) {
    CSurface src, dst;
    src.Create32(kW, kH, false);
    dst.Create32(kW, kH, false);
    FillPattern(src);
    const plat::RECT all{0, 0, kW, kH};
    plat::RECT out;
    for (auto _ : state) {
        copy(dst, &out, &src, &all);
        benchmark::DoNotOptimize(dst.GetBits());
    }
}

void BM_SurfaceCopyMasked(benchmark::State& state) {
    RunFrameCopy(state, [](CSurface& dst, plat::RECT* out, CSurface* src, const plat::RECT* all) {
        dst.Copy(out, plat::POINT{0, 0}, src, all);
    });
}
BENCHMARK(BM_SurfaceCopyMasked);

void BM_SurfaceCopyTransparent(benchmark::State& state) {
    RunFrameCopy(state, [](CSurface& dst, plat::RECT* out, CSurface* src, const plat::RECT* all) {
        dst.CopyTransparent(out, plat::POINT{0, 0}, src, all);
    });
}
BENCHMARK(BM_SurfaceCopyTransparent);

// A masked 200x370 character drawn into a scene, against a plain copy of its bytes.
// Goal: at most three copies.
constexpr int kCharW = 200, kCharH = 370;

void BM_MaskedCharacter(benchmark::State& state) {
    CSurface scene, character;
    scene.Create32(kW, kH, false);
    character.Create32(kCharW, kCharH, false);
    FillPattern(scene);
    // A figure in the middle third; the black around it is transparent (mask bit 1).
    for (int y = 0; y < kCharH; ++y)
        for (int x = 0; x < kCharW; ++x) {
            const bool figure = std::abs(x - kCharW / 2) < 60;
            character.ColourBitmap().SetPixelValue(x, y, figure ? 0x00C08040u : 0u);
            character.MaskBitmap().SetPixelValue(x, y, figure ? 0u : 1u);
        }
    const plat::RECT all{0, 0, kCharW, kCharH};
    for (auto _ : state) {
        scene.CopyTransparent(nullptr, plat::POINT{220, 110}, &character, &all);
        benchmark::DoNotOptimize(scene.GetBits());
    }
}
BENCHMARK(BM_MaskedCharacter);

void BM_PlainCopyCharacter(benchmark::State& state) {
    std::vector<uint8_t> a(size_t(kCharW) * kCharH * 4, 1), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
    }
}
BENCHMARK(BM_PlainCopyCharacter);

void BM_DrawTextLine(benchmark::State& state) {
    plat::FontSpec spec;
    spec.height = 24;
    spec.faceName = plat::Utf8ToCp932("ＭＳ ゴシック");
    auto font = plat::CreateFont(spec);
    if (!font) {
        state.SkipWithError("no Japanese font");
        return;
    }
    CSurface s;
    s.Create32(kW, 64, false);
    const std::string line =
        plat::Utf8ToCp932("吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。");
    for (auto _ : state)
        benchmark::DoNotOptimize(s.DrawText(0, 0, 0xFFFFFF, font.get(), 24, line.c_str(), false));
}
BENCHMARK(BM_DrawTextLine);

// One line of a message window: anti-aliased with its shadow into a text layer.
void BM_DrawTextLineAntiAliased(benchmark::State& state) {
    plat::FontSpec spec;
    spec.height = 16;
    spec.weight = plat::FW_HEAVY;
    spec.faceName = plat::Utf8ToCp932("ＭＳ ゴシック");
    auto font = plat::CreateFont(spec);
    if (!font) {
        state.SkipWithError("no Japanese font");
        return;
    }
    CSurface layer;
    layer.Create32(kW, 160, true);
    layer.AllocAlpha(kW, 160, true);
    const std::string line =
        plat::Utf8ToCp932("吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗い");
    for (auto _ : state)
        benchmark::DoNotOptimize(
            layer.DrawTextAA(16, 18, 0xFFFFFF, 0x202020, font.get(), 16, line.c_str(), true));
}
BENCHMARK(BM_DrawTextLineAntiAliased);

}  // namespace
