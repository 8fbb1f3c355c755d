// Full-frame surface copies against a plain copy of the same bytes, and text drawing
// through the glyph cache.
#include "graphics/Surface.h"

#include <benchmark/benchmark.h>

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

}  // namespace
