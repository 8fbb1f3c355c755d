// Decoding a 640x480 "256G" and "FULL" picture against inflating the same
// pixels with zlib. Goal: no slower than the inflate.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <memory>

#include "graphics/ImageReader.h"
#include "graphics/Surface.h"
#include "tools/picenc/PicEnc.h"

namespace {

// A picture with flat areas, gradients and repeated detail, as game art has.
picenc::Image TestPicture() {
    picenc::Image image(640, 480);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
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
    state.SetBytesProcessed(int64_t(state.iterations()) * 640 * 480 * 4);
}

void Inflate(benchmark::State& state, const picenc::Bytes& raw) {
    uLongf packedSize = compressBound(uLong(raw.size()));
    picenc::Bytes packed(packedSize);
    compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 6);
    picenc::Bytes out(raw.size());
    for (auto _ : state) {
        uLongf outSize = uLongf(out.size());
        uncompress(out.data(), &outSize, packed.data(), packedSize);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 640 * 480 * 4);
}

picenc::Bytes Indexed(const picenc::Image& image, picenc::Palette8& palette) {
    picenc::Bytes indices;
    picenc::Image reduced = image;
    for (size_t i = 0; i < reduced.bgra.size(); ++i) reduced.bgra[i] &= 0xE0;  // at most 256 colours
    picenc::Quantize256(reduced, palette, indices);
    return indices;
}

}  // namespace

static void BM_Decode256G(benchmark::State& state) {
    picenc::Palette8 palette;
    const picenc::Bytes indices = Indexed(TestPicture(), palette);
    Decode(state, picenc::Encode256G(640, 480, palette, indices));
}
BENCHMARK(BM_Decode256G);

static void BM_Inflate256GPixels(benchmark::State& state) {
    picenc::Palette8 palette;
    Inflate(state, Indexed(TestPicture(), palette));
}
BENCHMARK(BM_Inflate256GPixels);

static void BM_DecodeFull(benchmark::State& state) {
    Decode(state, picenc::EncodeFull(TestPicture()));
}
BENCHMARK(BM_DecodeFull);

static void BM_InflateFullPixels(benchmark::State& state) {
    const picenc::Image image = TestPicture();
    picenc::Bytes rgb;
    for (size_t i = 0; i < image.bgra.size(); i += 4)
        rgb.insert(rgb.end(), image.bgra.begin() + i, image.bgra.begin() + i + 3);
    Inflate(state, rgb);
}
BENCHMARK(BM_InflateFullPixels);
