#include "sound/CDAudio.h"

// No device is opened yet: every request finds the player closed and idle.
CCDAudio::CCDAudio(void*, int drive, int first, int last)
    : driveIndex(drive), firstTrack(first), lastTrack(last) {}
void CCDAudio::SetTrack(int, uint8_t) {}
void CCDAudio::SetTrackRange(int first, int last) {
    firstTrack = first;
    lastTrack = last;
}
void CCDAudio::Play() {}
void CCDAudio::StopIfPlaying() {}
void CCDAudio::Close() {}
void CCDAudio::Pause(uint8_t) {}
void CCDAudio::OnPlayComplete() {}
uint8_t CCDAudio::IsPlaying() const { return 0; }
uint8_t CCDAudio::IsFading() const { return 0; }
uint8_t CCDAudio::FadeOut(uint32_t) { return 0; }
uint8_t CCDAudio::FadeIn(uint32_t) { return 0; }
void CCDAudio::FadeTick(uint32_t) {}
bool CCDAudio::GetPositionMs(uint32_t*) const { return false; }
