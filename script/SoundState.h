// What the sound, music, CD and movie instructions keep between instructions: the
// names loaded per channel, the music's source and playing state, the voice, and
// the per-channel states the main window and the screens read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "sound/SoundChannels.h"

struct SoundOpState {
    static constexpr size_t kVoiceNameMax = 259;

    // The names SER loaded into the sound-effect channels, kept to load them again.
    std::array<std::string, sound_channel::kEffectCount> seNames;
    std::string bgmName;
    uint8_t bgmEntryOpen = 0;
    std::string voiceName;
    std::string keptVoiceName;
    // 0 none yet, 1 other, 2 wave or Ogg stream on the music channel, 4 CD-DA.
    uint8_t bgmSource = 0;
    uint8_t bgmPlaying = 0;
    uint8_t bgmLoop = 0;
    int8_t awaitedSeChannel = -1;
    // 0 none, 1 playing, 2 playing and the current instruction ends when it stops.
    uint8_t voiceState = 0;
    // 0 idle, 1 loaded, 2 playing in a loop, 4 playing once.
    std::array<uint8_t, sound_channel::kCount> channelState{};
};
