// CD tracks for the demo and the tests: a BIN/CUE disc image of tone tracks, the
// way the CD tracks of a game are commonly kept beside it (a data track first,
// then the audio tracks).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tldemo {

// A tone of a track: frequency (0 silence) and length.
struct CdTone {
    double hz = 0;
    uint32_t ms = 0;
};
struct CdTrack {
    bool audio = true;  // false: a data track of zeroed sectors
    std::vector<CdTone> tones;
};

constexpr uint32_t kCdRate = 44100;
constexpr uint32_t kCdSectorBytes = 2352;

// The samples of an audio track: the tones in turn as 16-bit stereo at 44.1 kHz
// (left, right), amplitude 6000 with 5 ms edges, padded with silence to whole
// sectors.
std::vector<int16_t> CdTrackSamples(const CdTrack& track);

// Writes `name`.bin (raw little-endian sectors) and `name`.cue, which names the
// BIN beside it, into `folder`. False with the reason.
bool WriteCdImage(const std::string& folder, const std::string& name, const std::vector<CdTrack>& tracks,
                  std::string& error);

// The demo's disc: track 1 data, tracks 2 and 3 a tone each.
constexpr double kCdTrack2Hz = 392.0;
constexpr double kCdTrack3Hz = 493.88;
constexpr uint32_t kCdTrackMs = 5000;
bool MakeCdImage(const std::string& outDir, std::string& error);

}  // namespace tldemo
