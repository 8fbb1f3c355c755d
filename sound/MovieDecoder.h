// One movie file read through FFmpeg's libraries: the container opened for plain
// files only and a short list of demuxers (no playlists, no concatenation, no
// network), the best video and audio streams decoded, pictures converted to the
// window's BGRX pixels at a size the caller chooses, sound resampled to signed
// 16-bit stereo at a rate the caller chooses. No thread of its own: the movie's
// decoder thread drives it. Times are milliseconds from the movie's start.
//
// The FFmpeg side lives in a module of its own (libtaleloom_movie.so, next to the
// executable), loaded the first time a movie is opened and kept for the life of the
// process. Built without the movie backend, or when the module cannot be loaded,
// Open answers null.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CMovieDecoder {
public:
    // One picture converted to 0x00RRGGBB pixels, width × height, rows packed.
    struct Frame {
        int64_t startMs = 0;
        int64_t durationMs = 0;
        int width = 0;
        int height = 0;
        std::vector<uint32_t> pixels;
    };

    // Whether movies can be decoded at all: the build has the backend and the
    // module loads (the first call loads it).
    static bool Available();
    // Opens a file (UTF-8 path) whose streams can all be decoded; null otherwise.
    // `audioRate` is the rate the sound comes out at (0: the sound is not decoded).
    static std::unique_ptr<CMovieDecoder> Open(const std::string& path, uint32_t audioRate);
    virtual ~CMovieDecoder() = default;

    // The native picture size (0 × 0 without video).
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual bool HasVideo() const = 0;
    virtual bool HasAudio() const = 0;
    // The length the container states, 0 when unknown.
    virtual int64_t DurationMs() const = 0;

    // The next picture, scaled to width × height (each 1..kMaxSide); false once
    // the pictures are over (the end of the file, or data too damaged to go on).
    virtual bool NextFrame(int width, int height, Frame* out) = 0;
    // Reads on until at least `frames` stereo frames of sound are waiting or the
    // sound is over, then moves what waits (up to `frames`) to the end of `out`.
    // Answers the stereo frames moved; 0 once the sound is over.
    virtual uint32_t ReadAudio(uint32_t frames, std::vector<int16_t>* out) = 0;
    // The time of the first sound sample, once known (0 before).
    virtual int64_t AudioStartMs() const = 0;
    virtual bool AudioEnded() const = 0;

    // Sides beyond this are clamped: a picture is drawn into a 640 x 480 window.
    static constexpr int kMaxSide = 1920;
};

// The module's entry points, looked up by name. The ABI number changes whenever
// this class or its Frame changes shape, so a stale module is refused.
inline constexpr int kMovieModuleAbi = 1;
inline constexpr const char* kMovieModuleName = "libtaleloom_movie.so";
extern "C" {
// Answers kMovieModuleAbi as the module was built.
using TaleloomMovieAbiFn = int (*)();
// Opens a file as CMovieDecoder::Open does; the caller owns (and deletes) the result.
using TaleloomMovieOpenFn = CMovieDecoder* (*)(const char* path, uint32_t audioRate);
}
