// Small movies for tests and the demo, written through FFmpeg's encoders: scenes
// of solid colour (or pictures a function draws), each with a tone, in an AVI or
// Matroska file with MJPEG or MPEG-4 video and 16-bit PCM sound.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tlmovie {

// A stretch of the movie: `ms` long, filled with `rgb` (0xRRGGBB), sounding a
// sine of `toneHz` (0: silence).
struct Scene {
    uint32_t ms = 0;
    uint32_t rgb = 0;
    double toneHz = 0;
};

struct MovieSpec {
    int width = 160;
    int height = 120;
    int fps = 25;
    std::string container = "avi";     // "avi" or "matroska"
    std::string videoCodec = "mjpeg";  // "mjpeg" or "mpeg4"
    bool video = true;
    bool audio = true;
    uint32_t audioRate = 22050;
    uint32_t audioMs = 0;  // 0: the sound lasts as long as the scenes
    int amplitude = 8000;
    std::vector<Scene> scenes;
    // When set, draws the picture at `ms` into width × height 0x00RRGGBB pixels
    // (filled with the scene's colour first).
    std::function<void(uint32_t ms, uint32_t* pixels)> draw;
};

// The movie's length: the scenes' lengths added up.
uint32_t LengthMs(const MovieSpec& spec);
// Whether this build has the encoders at all.
bool Available();
bool WriteMovie(const std::string& path, const MovieSpec& spec, std::string* error);

}  // namespace tlmovie
