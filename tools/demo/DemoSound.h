// The demo game's sounds, synthesised: chords and tones as 16-bit PCM WAVE, music
// encoded to Ogg Vorbis by oggenc.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/pack/Packer.h"

namespace tldemo {

constexpr uint32_t kSoundRate = 22050;

// Frequencies the tests listen for.
constexpr double kChimeHz = 880.0;
constexpr double kThemeRootHz = 261.63;  // first chord of the theme: C E G
constexpr double kEndingHz = 523.25;     // the ending's held note
constexpr double kVoiceHz = 660.0;
constexpr double kBellHz = 587.33;

// 16-bit mono PCM WAVE of the samples.
std::vector<uint8_t> PcmWave(const std::vector<int16_t>& mono, uint32_t rate = kSoundRate);

// Encodes a WAVE through oggenc (found on PATH, run without a shell); the work
// folder holds the temporary files. False with the reason.
bool EncodeOgg(const std::vector<uint8_t>& wave, const std::string& workDir, std::vector<uint8_t>& ogg,
               std::string& error);

struct SoundKinds {
    std::vector<tlpack::PackEntry> se, voice, music, data;
};
bool MakeSounds(const std::string& workDir, SoundKinds& out, std::string& error);

}  // namespace tldemo
