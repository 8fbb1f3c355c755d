#include "sound/MixerControl.h"

#include <algorithm>

#include "platform/audio/AudioDevice.h"

namespace {

// Our own output's mixer: line i is control i, one channel, 0..65535.
class VirtualMixer final : public CMixerDevice {
public:
    // When this fails, a CMixerVolume on this device has no Present line, so it reads and writes
    // nothing.
    bool Open() override { return plat::GetAudioBackend() != plat::AudioBackend::kNone; }
    void Close() override {}
    bool WaveOutHasVolume() override { return true; }
    bool SynthesizerHasVolume() override { return true; }
    bool FindVolumeControl(int line, VolumeControl* control) override {
        if (line < 0 || line >= plat::MixerLines::kLineCount) return false;
        control->id = static_cast<uint32_t>(line);
        control->items = 1;
        control->minimum = 0;
        control->maximum = plat::MixerLines::kMaxValue;
        return true;
    }
    bool Read(uint32_t controlId, uint32_t* value) override {
        if (controlId >= static_cast<uint32_t>(plat::MixerLines::kLineCount)) return false;
        *value = plat::MixerLines::Instance().GetValue(static_cast<int>(controlId));
        return true;
    }
    bool Write(uint32_t controlId, uint32_t, uint32_t value) override {
        if (controlId >= static_cast<uint32_t>(plat::MixerLines::kLineCount)) return false;
        // A value above the range is refused, not clamped.
        if (value > plat::MixerLines::kMaxValue) return false;
        plat::MixerLines::Instance().SetValue(static_cast<int>(controlId), value);
        return true;
    }
};

}  // namespace

CMixerDevice& VirtualMixerDevice() {
    // Built on the first call and shared by every CMixerVolume made without a device of its own.
    static VirtualMixer mixer;
    return mixer;
}

uint8_t CMixerVolume::ValueToLevel(uint32_t value, uint32_t minimum, uint32_t maximum) {
    if (maximum <= minimum) return 0;
    // Clamping first keeps the subtraction from wrapping below zero, and 64 bits leave room for v
    // * 255 over a full 32-bit range. In 0..65535 the value 32896 gives 32896 * 255 / 65535 = 128.
    const uint64_t v = std::clamp(value, minimum, maximum) - minimum;
    return static_cast<uint8_t>(v * 255u / (maximum - minimum));
}

uint32_t CMixerVolume::LevelToValue(uint8_t level, uint32_t minimum, uint32_t maximum) {
    if (maximum <= minimum) return minimum;
    // The division rounds down: in 0..65535 level 128 gives 65535 * 128 / 255 = 32896, and level
    // 255 gives exactly the maximum.
    return static_cast<uint32_t>(uint64_t(maximum - minimum) * level / 255u) + minimum;
}

// Both arguments are kept as references, so they must outlive this object.
CMixerVolume::CMixerVolume(const GameAppSettings& settings, CMixerDevice& device)
    : settings_(settings), device_(device) {
    open_ = device_.Open();
    if (!open_) return;
    for (int i = 0; i < kLineCount; ++i) {
        Line& line = lines_[i];
        // A skipped line keeps kNone as its control id, which makes Present false for it.
        if (i == 0 && !device_.WaveOutHasVolume()) continue;
        if (i == 1 && !device_.SynthesizerHasVolume()) continue;
        CMixerDevice::VolumeControl control;
        if (!device_.FindVolumeControl(i, &control) || control.id == kNone) continue;
        // A control whose range is empty cannot carry a level: the line has no
        // usable volume, as if it had no control at all.
        if (control.maximum <= control.minimum) continue;
        line.control = control;
        uint32_t value = 0;
        // After a failed read `saved` stays kNone and the line is left alone, since there would be
        // no value to put back. A later ReadSavedFromDevice can still bring it in.
        if (device_.Read(control.id, &value)) line.saved = value;
    }
}

CMixerVolume::~CMixerVolume() {
    if (!open_) return;
    // This must come before Close and before open_ is cleared, because WriteSaved goes through
    // Present, which needs open_.
    for (int i = 0; i < kLineCount; ++i)
        if (Present(i)) WriteSaved(i);
    device_.Close();
    open_ = false;
}

bool CMixerVolume::Present(int line) const {
    return open_ && ValidLine(line) && lines_[line].control.id != kNone && lines_[line].saved != kNone;
}

uint8_t CMixerVolume::LevelOf(int line, uint32_t value) const {
    if (!Present(line)) return 0;
    const CMixerDevice::VolumeControl& c = lines_[line].control;
    return ValueToLevel(value, c.minimum, c.maximum);
}

// Does not check the line itself; callers test Present first.
bool CMixerVolume::WriteValue(int line, uint32_t value) {
    const CMixerDevice::VolumeControl& c = lines_[line].control;
    return device_.Write(c.id, c.items, value);
}

bool CMixerVolume::WriteSaved(int line) { return Present(line) && WriteValue(line, lines_[line].saved); }

// `saved` changes before the write because WriteSaved sends whatever it holds. If the device
// refuses, the old value returns, so the destructor still restores the last one accepted.
bool CMixerVolume::StoreSaved(int line, uint8_t level) {
    if (!Present(line)) return false;
    Line& l = lines_[line];
    const uint32_t old = l.saved;
    l.saved = LevelToValue(level, l.control.minimum, l.control.maximum);
    if (WriteSaved(line)) return true;
    l.saved = old;
    return false;
}

// Clearing `saved` first means a failed read takes the line out of use, the final restore
// included. The test is on the control id and not on Present, so a line without a saved value can
// recover.
bool CMixerVolume::ReadSaved(int line) {
    Line& l = lines_[line];
    l.saved = kNone;
    if (l.control.id == kNone) return false;
    uint32_t value = 0;
    if (!device_.Read(l.control.id, &value)) return false;
    l.saved = value;
    return true;
}

plat::BOOL CMixerVolume::HasLine(int line) const {
    if (line == kCdGroup) return Present(2) || Present(3) || Present(4) ? plat::TRUE : plat::FALSE;
    return Present(line) ? plat::TRUE : plat::FALSE;
}

uint8_t CMixerVolume::GetSavedLevel(int line) const {
    if (line != kCdGroup) return Present(line) ? LevelOf(line, lines_[line].saved) : 0;
    for (int i = 2; i < kLineCount; ++i) {
        if (!Present(i)) continue;
        const uint8_t level = LevelOf(i, lines_[i].saved);
        if (level != 0) return level;
    }
    return 0;
}

// Asks the device, so the answer includes the percentage and mute that SetLevel applied.
uint8_t CMixerVolume::GetLevel(int line) const {
    auto current = [this](int i) -> uint8_t {
        uint32_t value = 0;
        if (!Present(i) || !device_.Read(lines_[i].control.id, &value)) return 0;
        return LevelOf(i, value);
    };
    if (line != kCdGroup) return current(line);
    for (int i = 2; i < kLineCount; ++i) {
        const uint8_t level = current(i);
        if (level != 0) return level;
    }
    return 0;
}

plat::BOOL CMixerVolume::SetLevel(int line, uint8_t level) {
    // Wave out is left untouched here, and the call counts as done even without a mixer.
    if (line == 0) return plat::TRUE;
    if (!ValidLine(line)) return plat::FALSE;
    uint32_t used = level;
    if (line == 1) {
        // The level is remembered as asked, before mute and percentage and even when no mixer is
        // open.
        midiLevel_ = level;
        if (midiMute_) used = 0;
    } else if (line == kCdGroup) {
        cdLevel_ = level;
        if (cdMute_) used = 0;
    }
    // With bgmPercent 50 a level of 200 becomes 100. A percentage above 100 is capped: 200 at 150
    // gives 300, written as 255.
    used = std::min<uint32_t>(used * settings_.bgmPercent / 100u, 255u);
    if (!open_) return plat::FALSE;
    bool any = false;
    const int first = line;
    const int last = line == kCdGroup ? kLineCount - 1 : line;
    for (int i = first; i <= last; ++i) {
        if (!Present(i)) continue;
        const CMixerDevice::VolumeControl& c = lines_[i].control;
        if (WriteValue(i, LevelToValue(static_cast<uint8_t>(used), c.minimum, c.maximum))) any = true;
    }
    return any ? plat::TRUE : plat::FALSE;
}

plat::BOOL CMixerVolume::ApplySaved(int line, uint8_t group) {
    if (!open_ || !ValidLine(line)) return plat::FALSE;
    if (line != kCdGroup || group == 0) return WriteSaved(line) ? plat::TRUE : plat::FALSE;
    bool any = false;
    for (int i = 2; i < kLineCount; ++i)
        if (WriteSaved(i)) any = true;
    return any ? plat::TRUE : plat::FALSE;
}

plat::BOOL CMixerVolume::SetSavedLevel(int line, uint8_t level) {
    if (!open_ || !ValidLine(line)) return plat::FALSE;
    if (line != kCdGroup) return StoreSaved(line, level) ? plat::TRUE : plat::FALSE;
    bool any = false;
    for (int i = 2; i < kLineCount; ++i)
        if (StoreSaved(i, level)) any = true;
    return any ? plat::TRUE : plat::FALSE;
}

uint8_t CMixerVolume::ReadSavedFromDevice(int line) {
    if (!open_ || !ValidLine(line)) return 0;
    if (line != kCdGroup) return ReadSaved(line) ? LevelOf(line, lines_[line].saved) : 0;
    // Every line of the group takes its current value; the first one that is heard
    // gives the answer.
    uint8_t result = 0;
    for (int i = 2; i < kLineCount; ++i) {
        if (!ReadSaved(i)) continue;
        const uint8_t level = LevelOf(i, lines_[i].saved);
        if (result == 0) result = level;
    }
    return result;
}

void CMixerVolume::SetCdMute(uint8_t mute) {
    if (mute == cdMute_) return;
    // The flag must be set before SetLevel reads it. cdLevel_ is the unscaled level, so the
    // percentage is applied once and unmuting brings the old level back.
    cdMute_ = mute;
    SetLevel(kCdGroup, cdLevel_);
}
