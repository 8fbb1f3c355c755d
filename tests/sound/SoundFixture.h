// Sound fixtures made at test time: RIFF WAVE images built in code, files in a
// temporary folder, and sox for independent encodes and decodes.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/WaveFormat.h"
#include "support/ScratchDir.h"

namespace soundtest {

inline void PutU32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

inline void PutChunk(std::vector<uint8_t>& v, const char* id, const std::vector<uint8_t>& body) {
    v.insert(v.end(), id, id + 4);
    PutU32(v, static_cast<uint32_t>(body.size()));
    v.insert(v.end(), body.begin(), body.end());
    if (body.size() & 1) v.push_back(0);
}

inline std::vector<uint8_t> FormatBody(const plat::WAVEFORMATEX& f, size_t bytes = 16) {
    const auto* p = reinterpret_cast<const uint8_t*>(&f);
    return std::vector<uint8_t>(p, p + bytes);
}

// "RIFF" size "WAVE" followed by the chunks as given (id, body).
inline std::vector<uint8_t> Riff(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& chunks) {
    std::vector<uint8_t> body{'W', 'A', 'V', 'E'};
    for (const auto& [id, data] : chunks) PutChunk(body, id.c_str(), data);
    std::vector<uint8_t> out{'R', 'I', 'F', 'F'};
    PutU32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

inline std::vector<uint8_t> PcmWav(const plat::WAVEFORMATEX& f, const std::vector<uint8_t>& data) {
    return Riff({{"fmt ", FormatBody(f)}, {"data", data}});
}

inline std::vector<uint8_t> Samples16(const std::vector<int16_t>& s) {
    std::vector<uint8_t> out;
    for (int16_t v : s) {
        out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) & 0xFF));
        out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
    }
    return out;
}

// Runs a command quietly; true when it succeeded.
inline bool RunQuiet(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::vector<int16_t> Render(plat::AudioDevice& device, uint32_t frames) {
    std::vector<int16_t> out(size_t{frames} * 2);
    device.RenderFrames(out.data(), frames);
    return out;
}

}  // namespace soundtest
