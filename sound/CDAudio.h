// The CD-DA player. Interface only for now: the CD work lands with its own task;
// until then no device opens and nothing ever plays.
#pragma once

#include <cstdint>

class CCDAudio {
public:
    CCDAudio(void* notifyWnd, int driveIndex, int firstTrack, int lastTrack);
    ~CCDAudio() = default;
    CCDAudio(const CCDAudio&) = delete;
    CCDAudio& operator=(const CCDAudio&) = delete;

    void SetTrack(int track, uint8_t loop);
    void SetTrackRange(int first, int last);
    void Play();
    void StopIfPlaying();
    void Close();
    void Pause(uint8_t pause);
    void OnPlayComplete();
    uint8_t IsPlaying() const;
    uint8_t IsFading() const;
    uint8_t FadeOut(uint32_t ms);
    uint8_t FadeIn(uint32_t ms);
    void FadeTick(uint32_t now);
    // The play position in milliseconds; false when it cannot be asked (filled by the CD task).
    bool GetPositionMs(uint32_t* ms) const;

    int driveIndex;
    int firstTrack;
    int lastTrack;
};
