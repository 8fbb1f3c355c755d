// Decoding a 640x480 "256G" and "FULL" picture against inflating the same
// pixels with zlib. Goal: no slower than the inflate.
//
// A reader of a zlib-compressed picture would deliver the same result as the
// decoders: the reference (BM_Inflate*Pixels) makes the same masked 32-bit
// surface, inflates the picture's pixels as the format stores them (indices or
// three-byte units) and expands them into the surface with the decoders' own
// row conversion, so only the decompression differs. BM_Inflate*Only is the
// inflate alone, into a buffer made once, with no surface: the lower bound.
// Throughput is counted in pixels on every line.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <functional>
#include <memory>

#include "graphics/ImageReader.h"
#include "graphics/Surface.h"
#include "tools/picenc/PicEnc.h"

namespace {

constexpr int32_t kWidth = 640, kHeight = 480;

// A picture with flat areas, gradients and repeated detail, as game art has.
picenc::Image TestPicture() {
    picenc::Image image(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const bool detail = ((x / 16) ^ (y / 16)) & 1;
            image.Set(x, y, uint8_t(detail ? (x * 7) & 0x3F : 40), uint8_t(y / 4),
                      uint8_t(detail ? 200 : x / 5));
        }
    }
    return image;
}

void Decode(benchmark::State& state, const picenc::Bytes& file) {
    CImageReader reader;
    for (auto _ : state) {
        MemoryImageStream stream(file);
        std::unique_ptr<CSurface> s(reader.ReadTaggedImage(stream));
        benchmark::DoNotOptimize(s.get());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}

// Expands the inflated pixels into the surface; empty for the inflate alone.
using Expand = std::function<void(const uint8_t* pixels, CSurface& surface)>;

void Inflate(benchmark::State& state, const picenc::Bytes& raw, const Expand& expand) {
    uLongf packedSize = compressBound(uLong(raw.size()));
    picenc::Bytes packed(packedSize);
    compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 6);
    picenc::Bytes out(raw.size());
    for (auto _ : state) {
        uLongf outSize = uLongf(out.size());
        if (!expand) {
            uncompress(out.data(), &outSize, packed.data(), packedSize);
            benchmark::DoNotOptimize(out.data());
            continue;
        }
        auto s = std::make_unique<CSurface>();
        s->Create32(kWidth, kHeight, false);
        uncompress(out.data(), &outSize, packed.data(), packedSize);
        expand(out.data(), *s);
        benchmark::DoNotOptimize(s.get());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}

picenc::Bytes Indexed(const picenc::Image& image, picenc::Palette8& palette) {
    picenc::Bytes indices;
    picenc::Image reduced = image;
    for (size_t i = 0; i < reduced.bgra.size(); ++i) reduced.bgra[i] &= 0xE0;  // at most 256 colours
    picenc::Quantize256(reduced, palette, indices);
    return indices;
}

picenc::Bytes Units(const picenc::Image& image) {
    // 640 pixels of three bytes: rows need no padding.
    picenc::Bytes rgb;
    for (size_t i = 0; i < image.bgra.size(); i += 4)
        rgb.insert(rgb.end(), image.bgra.begin() + std::ptrdiff_t(i),
                   image.bgra.begin() + std::ptrdiff_t(i) + 3);
    return rgb;
}

}  // namespace

static void BM_Decode256G(benchmark::State& state) {
    picenc::Palette8 palette;
    const picenc::Bytes indices = Indexed(TestPicture(), palette);
    Decode(state, picenc::Encode256G(kWidth, kHeight, palette, indices));
}
BENCHMARK(BM_Decode256G);

static void BM_Inflate256GPixels(benchmark::State& state) {
    picenc::Palette8 palette;
    const picenc::Bytes indices = Indexed(TestPicture(), palette);
    plat::RGBQUAD colours[256];
    for (int i = 0; i < 256; ++i) {
        colours[i] = plat::RGBQUAD{palette.bgrx[size_t(i) * 4], palette.bgrx[size_t(i) * 4 + 1],
                                   palette.bgrx[size_t(i) * 4 + 2], 0};
    }
    Inflate(state, indices, [&colours](const uint8_t* pixels, CSurface& surface) {
        imagefmt::PaletteToSurface(pixels, picenc::Stride8(kWidth), colours, surface);
    });
}
BENCHMARK(BM_Inflate256GPixels);

static void BM_Inflate256GOnly(benchmark::State& state) {
    picenc::Palette8 palette;
    Inflate(state, Indexed(TestPicture(), palette), nullptr);
}
BENCHMARK(BM_Inflate256GOnly);

static void BM_DecodeFull(benchmark::State& state) { Decode(state, picenc::EncodeFull(TestPicture())); }
BENCHMARK(BM_DecodeFull);

static void BM_InflateFullPixels(benchmark::State& state) {
    Inflate(state, Units(TestPicture()), [](const uint8_t* pixels, CSurface& surface) {
        imagefmt::UnitsToSurface(pixels, imagefmt::StrideFull(kWidth), surface);
    });
}
BENCHMARK(BM_InflateFullPixels);

static void BM_InflateFullOnly(benchmark::State& state) { Inflate(state, Units(TestPicture()), nullptr); }
BENCHMARK(BM_InflateFullOnly);
