// Movies made at test time (tools/movie): scenes of known solid colours with
// known tones, and the checks that read them back: a colour close to the one
// encoded (the video codecs are lossy by a few steps) and a tone's share of the
// heard sound.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/movie/MovieWriter.h"

namespace movietest {

inline constexpr uint32_t kRed = 0xD02020, kGreen = 0x20C040, kBlue = 0x3040E0;
inline constexpr double kToneA = 440, kToneB = 660, kToneC = 990;

// Three scenes of 400 ms: red with 440 Hz, green with 660 Hz, blue with 990 Hz.
inline tlmovie::MovieSpec ThreeScenes(int width = 160, int height = 120) {
    tlmovie::MovieSpec spec;
    spec.width = width;
    spec.height = height;
    spec.scenes = {{400, kRed, kToneA}, {400, kGreen, kToneB}, {400, kBlue, kToneC}};
    return spec;
}

inline ::testing::AssertionResult Written(const std::string& path, const tlmovie::MovieSpec& spec) {
    std::string error;
    if (tlmovie::WriteMovie(path, spec, &error)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "cannot write " << path << ": " << error;
}

// Each channel within `tolerance` of the expected 0xRRGGBB.
inline bool Near(uint32_t pixel, uint32_t rgb, int tolerance = 14) {
    for (int shift : {0, 8, 16}) {
        const int a = int((pixel >> shift) & 0xFF), b = int((rgb >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance) return false;
    }
    return true;
}

}  // namespace movietest

// The movie tests need the movie backend; a build without it skips them.
#define SKIP_WITHOUT_MOVIES()                                              \
    do {                                                                   \
        if (!tlmovie::Available()) GTEST_SKIP() << "built without movies"; \
    } while (0)
