// The mixer volumes of the five source lines (0 wave out, 1 synthesizer, 2 CD with
// 3 auxiliary and 4 digital as its group). `CMixerVolume` remembers each line's
// value when it is made (the user's own level), sets the music lines to the game's
// music level and puts the remembered values back when it goes. It works on a
// `CMixerDevice`: the engine's virtual mixer inside our own output by default
// (plat::MixerLines; the desktop's volume is never touched), or a test's device.
#pragma once

#include <array>
#include <cstdint>

#include "io/GameAppSettings.h"
#include "platform/Types.h"

// One mixer device as the volume object sees it: a device that opens or not, the
// volume capability of the wave-out and synthesizer outputs, and one volume control
// per source line, read and written as one unsigned value.
class CMixerDevice {
public:
    static constexpr uint32_t kNoControl = 0xFFFFFFFFu;

    struct VolumeControl {
        uint32_t id = kNoControl;
        uint32_t items = 0;
        uint32_t minimum = 0;
        uint32_t maximum = 0;
    };

    virtual ~CMixerDevice() = default;
    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual bool WaveOutHasVolume() = 0;
    virtual bool SynthesizerHasVolume() = 0;
    // The volume control of source line 0..4; false when the line has none.
    virtual bool FindVolumeControl(int line, VolumeControl* control) = 0;
    virtual bool Read(uint32_t controlId, uint32_t* value) = 0;
    virtual bool Write(uint32_t controlId, uint32_t items, uint32_t value) = 0;
};

// The engine's virtual mixer: there whenever an audio backend is chosen (none on a
// machine without sound), every line a control 0..65535 over plat::MixerLines.
CMixerDevice& VirtualMixerDevice();

class CMixerVolume {
public:
    static constexpr int kLineCount = 5;
    static constexpr int kCdGroup = 2;  // lines 2, 3 and 4 carry CD audio together
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    // `settings` gives the music percentage each music level is scaled by.
    explicit CMixerVolume(const GameAppSettings& settings, CMixerDevice& device = VirtualMixerDevice());
    ~CMixerVolume();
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

    bool HasMixer() const { return open_; }
    uint8_t CdMute() const { return cdMute_; }
    uint8_t CdLevel() const { return cdLevel_; }
    uint8_t MidiLevel() const { return midiLevel_; }

    // Level 0..255 of a control value: (v - min) * 255 / (max - min), clamped to the
    // range; 0 when the range is empty.
    static uint8_t ValueToLevel(uint32_t value, uint32_t minimum, uint32_t maximum);
    // Control value of a level: (max - min) * level / 255 + min.
    static uint32_t LevelToValue(uint8_t level, uint32_t minimum, uint32_t maximum);

private:
    struct Line {
        CMixerDevice::VolumeControl control;
        uint32_t saved = kNone;
    };

    bool Present(int line) const;
    bool ValidLine(int line) const { return line >= 0 && line < kLineCount; }
    uint8_t LevelOf(int line, uint32_t value) const;
    bool WriteValue(int line, uint32_t value);
    bool WriteSaved(int line);
    bool StoreSaved(int line, uint8_t level);
    bool ReadSaved(int line);

    const GameAppSettings& settings_;
    CMixerDevice& device_;
    bool open_ = false;
    std::array<Line, kLineCount> lines_{};
    uint8_t cdMute_ = 0;
    uint8_t midiMute_ = 0;
    uint8_t cdLevel_ = 0;
    uint8_t midiLevel_ = 0;
};
