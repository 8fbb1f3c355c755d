#include "sound/MixerControl.h"

// Without a mixer: no line is present, levels read 0, and only line 0 (left alone
// by design) answers TRUE to a set.
plat::BOOL CMixerVolume::HasLine(int) const { return plat::FALSE; }
uint8_t CMixerVolume::GetSavedLevel(int) const { return 0; }
uint8_t CMixerVolume::GetLevel(int) const { return 0; }
plat::BOOL CMixerVolume::SetLevel(int line, uint8_t) { return line == 0 ? plat::TRUE : plat::FALSE; }
plat::BOOL CMixerVolume::ApplySaved(int, uint8_t) { return plat::FALSE; }
plat::BOOL CMixerVolume::SetSavedLevel(int, uint8_t) { return plat::FALSE; }
uint8_t CMixerVolume::ReadSavedFromDevice(int) { return 0; }
void CMixerVolume::SetCdMute(uint8_t) {}
