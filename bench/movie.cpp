// Decoding one 640x480 movie picture (MPEG-4, a moving picture with detail) and
// converting it to the window's pixels, then copying it into the window image,
// against composing one frame of the game's picture. The first runs on the
// decoder thread, the copy and the compose on the user-interface thread. Goal:
// decode and convert well inside a picture's time at 30 per second (under 10 ms),
// and the copy no dearer than a compose.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/ComposeFrame.h"
#include "graphics/VramManager.h"
#include "platform/gfx/Bitmap.h"
#include "sound/MovieDecoder.h"
#include "tools/movie/MovieWriter.h"

namespace {

// Two seconds at 25 pictures a second: a gradient with a moving disc and noise,
// so the codec has real work.
// The folder of the movie, removed when the program ends.
struct BenchFolder {
    std::string path;
    ~BenchFolder() {
        if (!path.empty()) std::filesystem::remove_all(path);
    }
};

const std::string& BenchMovie() {
    static BenchFolder folder;
    static const std::string path = [] {
        char made[] = "/tmp/taleloom-bench-XXXXXX";
        if (mkdtemp(made) == nullptr) return std::string();
        folder.path = made;
        const std::string file = folder.path + "/BENCH.AVI";
        tlmovie::MovieSpec spec;
        spec.width = 640;
        spec.height = 480;
        spec.videoCodec = "mpeg4";
        spec.scenes = {{2000, 0x204080, 440}};
        spec.draw = [](uint32_t ms, uint32_t* pixels) {
            const double cx = 320 + 200 * std::sin(ms / 300.0), cy = 240 + 120 * std::cos(ms / 400.0);
            for (int y = 0; y < 480; ++y)
                for (int x = 0; x < 640; ++x) {
                    const double d = std::hypot(x - cx, y - cy);
                    const uint32_t r = uint32_t(x * 255 / 640), g = uint32_t(y * 255 / 480);
                    const uint32_t b = d < 80 ? 255 : uint32_t((x * 7 + y * 13 + ms) % 64);
                    pixels[y * 640 + x] = (r << 16) | (g << 8) | b;
                }
        };
        std::string error;
        if (!tlmovie::WriteMovie(file, spec, &error)) {
            std::fprintf(stderr, "cannot write the movie: %s\n", error.c_str());
            return std::string();
        }
        return file;
    }();
    return path;
}

void BM_MovieFrameDecodeAndConvert(benchmark::State& state) {
    if (BenchMovie().empty() || !CMovieDecoder::Available()) {
        state.SkipWithError("no movie");
        return;
    }
    std::unique_ptr<CMovieDecoder> decoder = CMovieDecoder::Open(BenchMovie(), 0);
    CMovieDecoder::Frame frame;
    for (auto _ : state) {
        if (!decoder->NextFrame(640, 480, &frame)) {
            state.PauseTiming();
            decoder = CMovieDecoder::Open(BenchMovie(), 0);
            decoder->NextFrame(640, 480, &frame);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(frame.pixels.data());
    }
}
BENCHMARK(BM_MovieFrameDecodeAndConvert)->Unit(benchmark::kMillisecond);

void BM_MovieFrameDrawIntoWindow(benchmark::State& state) {
    if (BenchMovie().empty() || !CMovieDecoder::Available()) {
        state.SkipWithError("no movie");
        return;
    }
    std::unique_ptr<CMovieDecoder> decoder = CMovieDecoder::Open(BenchMovie(), 0);
    CMovieDecoder::Frame frame;
    decoder->NextFrame(640, 480, &frame);
    std::vector<uint32_t> window(640 * 480);
    for (auto _ : state) {
        // The player's paint: row by row into the window image.
        for (int y = 0; y < 480; ++y)
            std::memcpy(window.data() + size_t(y) * 640, frame.pixels.data() + size_t(y) * 640, 640 * 4);
        benchmark::DoNotOptimize(window.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 640 * 480 * 4);
}
BENCHMARK(BM_MovieFrameDrawIntoWindow);

void BM_ComposeGameFrame(benchmark::State& state) { RunPlainCompose(state); }
BENCHMARK(BM_ComposeGameFrame);

}  // namespace
