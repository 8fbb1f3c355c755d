#include "tools/demo/DemoMovie.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace tldemo {
namespace {

constexpr int kWidth = 256, kHeight = 192;
constexpr uint32_t kSceneMs = 1000;
constexpr uint32_t kHill = 0x141C26;

uint32_t Mix(uint32_t a, uint32_t b, double t) {
    uint32_t out = 0;
    for (int shift : {0, 8, 16}) {
        const double x = double((a >> shift) & 0xFF), y = double((b >> shift) & 0xFF);
        out |= uint32_t(std::lround(x + (y - x) * t)) << shift;
    }
    return out;
}

void Dot(uint32_t* pixels, int x, int y, uint32_t rgb) {
    if (x >= 0 && y >= 0 && x < kWidth && y < kHeight) pixels[y * kWidth + x] = rgb;
}

// The sky of the second in hand: dark at the top, its own colour from 60 % down
// to the hill at 72 %; fixed stars; a falling star crossing from the upper right,
// its tail fading behind it.
void DrawStarfall(const tlmovie::MovieSpec& spec, uint32_t ms, uint32_t* pixels) {
    const size_t scene = std::min<size_t>(ms / kSceneMs, spec.scenes.size() - 1);
    const uint32_t sky = spec.scenes[scene].rgb;
    const int horizon = kHeight * 60 / 100, hill = kHeight * 72 / 100;
    for (int y = 0; y < kHeight; ++y) {
        const uint32_t row = y >= horizon ? sky : Mix(Mix(sky, 0, 0.7), sky, double(y) / horizon);
        for (int x = 0; x < kWidth; ++x) {
            // The hill's round top.
            const double dx = (x - kWidth * 0.6) / (kWidth * 0.7);
            const bool ground = y >= hill - int(18 * (1 - dx * dx));
            pixels[y * kWidth + x] = ground && y >= hill - 18 ? kHill : row;
        }
    }
    for (int i = 0; i < 24; ++i) Dot(pixels, (i * 97 + 13) % kWidth, (i * 53 + 7) % (horizon - 20), 0xE8E8FF);
    const double t = double(ms % kSceneMs) / kSceneMs;
    const double startX = kWidth * (0.95 - 0.1 * double(scene)), startY = kHeight * 0.08;
    for (int k = 0; k < 40; ++k) {
        const double back = t - k * 0.006;
        if (back < 0) break;
        const int x = int(std::lround(startX - back * kWidth * 0.55));
        const int y = int(std::lround(startY + back * kHeight * 0.42));
        const uint32_t glow = Mix(0xFFF8D0, sky, k / 40.0);
        Dot(pixels, x, y, glow);
        Dot(pixels, x + 1, y, glow);
        Dot(pixels, x, y + 1, glow);
    }
}

}  // namespace

tlmovie::MovieSpec StarfallMovie() {
    tlmovie::MovieSpec spec;
    spec.width = kWidth;
    spec.height = kHeight;
    spec.fps = 25;
    spec.videoCodec = "mpeg4";
    spec.amplitude = 6000;
    // Night blue, violet, the first light; a chime a fourth and a fifth above.
    spec.scenes = {
        {kSceneMs, 0x24386C, 1174.66}, {kSceneMs, 0x5A3A7A, 1567.98}, {kSceneMs, 0x9A6A70, 1760.0}};
    spec.draw = [spec](uint32_t ms, uint32_t* pixels) { DrawStarfall(spec, ms, pixels); };
    return spec;
}

bool MakeMovies(const std::string& outDir, std::string& error) {
    if (!tlmovie::Available()) return true;
    const std::string path = (std::filesystem::path(outDir) / kMovieName).string();
    if (tlmovie::WriteMovie(path, StarfallMovie(), &error)) return true;
    error = path + ": " + error;
    return false;
}

}  // namespace tldemo
