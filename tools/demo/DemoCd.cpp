/*
 * Builds a small mixed-mode disc image: each track is turned into 16-bit samples, written to the
 * BIN as low byte then high byte, and listed in a cue sheet collected alongside. Both kinds of
 * track fill whole 2352-byte sectors, so one running sector count gives each track's start.
 */
#include "tools/demo/DemoCd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace tldemo {

std::vector<int16_t> CdTrackSamples(const CdTrack& track) {
    std::vector<int16_t> out;
    for (const CdTone& tone : track.tones) {
        // The 64-bit product keeps tones longer than about 97 s from wrapping; 5000 ms gives
        // 220500 frames.
        const uint32_t n = uint32_t(uint64_t{kCdRate} * tone.ms / 1000);
        const uint32_t edge = kCdRate / 200;
        for (uint32_t i = 0; i < n; ++i) {
            double v = 0;
            if (tone.hz > 0) {
                // The ramps of 220 frames at both ends start each tone from zero and bring it back
                // near zero, which avoids clicks between tones.
                const double env = std::min({1.0, double(i) / edge, double(n - i) / edge});
                v = 6000 * env * std::sin(2 * M_PI * tone.hz * i / kCdRate);
            }
            const int16_t s = int16_t(std::lround(v));
            out.push_back(s);
            out.push_back(s);
        }
    }
    // Rounds up to a multiple of 1176 values (588 stereo frames); 441000 values are already
    // exactly 375 sectors.
    const size_t perSector = kCdSectorBytes / 2;
    out.resize((out.size() + perSector - 1) / perSector * perSector, 0);
    // A track without any sound still takes one sector, so the next track never starts at the same
    // position.
    if (out.empty()) out.resize(perSector, 0);
    return out;
}

bool WriteCdImage(const std::string& folder, const std::string& name, const std::vector<CdTrack>& tracks,
                  std::string& error) {
    const std::string binName = name + ".bin";
    std::ofstream bin(folder + "/" + binName, std::ios::binary);
    std::string cue = "FILE \"" + binName + "\" BINARY\n";
    uint64_t sector = 0;
    for (size_t i = 0; i < tracks.size(); ++i) {
        std::vector<int16_t> samples;
        if (tracks[i].audio) {
            samples = CdTrackSamples(tracks[i]);
        } else {
            samples.assign(kCdSectorBytes / 2 * 75, 0);  // one second of data sectors
        }
        // Little-endian whatever the host.
        std::string bytes;
        bytes.reserve(samples.size() * 2);
        for (int16_t s : samples) {
            bytes.push_back(char(uint16_t(s) & 0xFF));
            bytes.push_back(char(uint16_t(s) >> 8));
        }
        bin.write(bytes.data(), std::streamsize(bytes.size()));
        char line[96];
        // The index is the track's first sector, so it is written before the count moves on: 0, 75
        // and 450 on the demo disc give 00:00:00, 00:01:00 and 00:06:00.
        std::snprintf(line, sizeof line, "  TRACK %02zu %s\n    INDEX 01 %02u:%02u:%02u\n", i + 1,
                      tracks[i].audio ? "AUDIO" : "MODE1/2352", unsigned(sector / 75 / 60),
                      unsigned(sector / 75 % 60), unsigned(sector % 75));
        cue += line;
        sector += bytes.size() / kCdSectorBytes;
    }
    std::ofstream(folder + "/" + name + ".cue") << cue;
    if (!bin) {
        error = "cannot write " + folder + "/" + binName;
        return false;
    }
    return true;
}

bool MakeCdImage(const std::string& outDir, std::string& error) {
    const std::vector<CdTrack> disc = {
        {false, {}},
        {true, {{kCdTrack2Hz, kCdTrackMs}}},
        {true, {{kCdTrack3Hz, kCdTrackMs}}},
    };
    return WriteCdImage(outDir, "TALELOOM", disc, error);
}

}  // namespace tldemo
