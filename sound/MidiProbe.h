// The start-up question "can a MIDI output be opened?". Interface only for now:
// the platform offers no MIDI output yet, so the probe reports that none opened.
#pragma once

#include <cstdint>

class CMidiSequencer {
public:
    CMidiSequencer();
    virtual ~CMidiSequencer() = default;
    CMidiSequencer(const CMidiSequencer&) = delete;
    CMidiSequencer& operator=(const CMidiSequencer&) = delete;

    virtual void OnTimer() {}

    uint8_t deviceOpened = 0;
};
