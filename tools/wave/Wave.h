// Sound fixtures: 16-bit mono PCM WAVE files made from samples, for the demo builder,
// the tests and the benchmarks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tlwave {

// The whole RIFF WAVE file of the samples.
std::vector<uint8_t> PcmWave(const std::vector<int16_t>& mono, uint32_t rate);
// `ms` milliseconds of silence at `rate`, written to `path`; false when it cannot be written.
bool WriteSilentWave(const std::string& path, uint32_t ms, uint32_t rate = 22050);

}  // namespace tlwave
