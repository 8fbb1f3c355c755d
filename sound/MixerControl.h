// The mixer volumes of the five source lines (0 wave out, 1 synthesizer, 2 CD with
// 3 auxiliary and 4 digital as its group). Interface only for now: the engine's
// virtual mixer lines land with their own task; until then no mixer exists, so no
// line is present (the answers of a system without a mixer).
#pragma once

#include <cstdint>

#include "platform/Types.h"

class CMixerVolume {
public:
    CMixerVolume() = default;
    ~CMixerVolume() = default;
    CMixerVolume(const CMixerVolume&) = delete;
    CMixerVolume& operator=(const CMixerVolume&) = delete;

    plat::BOOL HasLine(int line) const;
    uint8_t GetSavedLevel(int line) const;
    uint8_t GetLevel(int line) const;
    plat::BOOL SetLevel(int line, uint8_t level);
    plat::BOOL ApplySaved(int line, uint8_t group);
    plat::BOOL SetSavedLevel(int line, uint8_t level);
    uint8_t ReadSavedFromDevice(int line);
    void SetCdMute(uint8_t mute);
};
