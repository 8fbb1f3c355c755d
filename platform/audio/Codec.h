// The codec service for compressed WAVE data: what a system codec would convert
// (IMA ADPCM, MS ADPCM, IEEE float, G.721 and whatever else libsndfile reads)
// becomes 16-bit PCM at the source's rate and channel count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/audio/WaveFormat.h"

namespace plat {

// The IMA ADPCM codec is installed (the channel manager refuses to start without it).
bool HasImaAdpcmCodec();
// The conversion path is usable (the sound manager's own probe of the codec).
bool IsConversionPathUsable();

// Tests switch these off to reach the "no codec" answers of a poorer system.
void SetImaAdpcmCodecPresent(bool present);
void SetConversionPathUsable(bool usable);

// Converts a whole RIFF WAVE image in memory to 16-bit PCM. Fails when no codec
// reads the format, or when what it gives differs in rate or channels from the
// source's format. Output is bounded by `maxOutputBytes`.
bool ConvertWaveToPcm16(const uint8_t* image, size_t size, const WAVEFORMATEX& source, size_t maxOutputBytes,
                        WAVEFORMATEX* outFormat, std::vector<uint8_t>* outData);

}  // namespace plat
