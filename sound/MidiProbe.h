// The start-up question "can a MIDI output be opened?". The engine plays no MIDI;
// the application only needs the answer once, because its default music level
// depends on it. `CMidiOut` opens a writable MIDI port of the ALSA sequencer (the
// mapper, id kMidiMapper, is the first such port; id n the n-th) and sends short
// messages to it; `CMidiSequencer` is the probe: it opens the output, records
// whether that worked in `deviceOpened` and closes it again at once. A machine
// without a sequencer, or with no writable MIDI port, gives 0. Nothing is reported.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/Types.h"

// True for a port that takes MIDI from another program: writable and open to
// subscription, a MIDI port, exported, and neither the sequencer's own system
// client nor the asking client. Capability and type are the sequencer's bits.
bool IsMidiOutputPort(int client, int ownClient, unsigned capability, unsigned type);

class CMidiOut {
public:
    static constexpr uint32_t kMidiMapper = 0xFFFFFFFFu;

    CMidiOut();
    ~CMidiOut();
    CMidiOut(const CMidiOut&) = delete;
    CMidiOut& operator=(const CMidiOut&) = delete;

    // TRUE when the output `deviceId` is open (at once when it already was).
    plat::BOOL Open(uint32_t deviceId);
    // Silences every channel, stops and resets the device, and lets it go;
    // FALSE when nothing was open.
    plat::BOOL Close();
    // status | data1 << 8 | data2 << 16; FALSE without a device or for bytes that
    // are no complete MIDI message.
    plat::BOOL ShortMsg(uint32_t message);
    plat::BOOL ChannelMsg(uint8_t status, uint8_t data1, uint8_t data2);

    bool IsOpen() const { return seq_ != nullptr; }
    uint32_t DeviceId() const { return deviceId_; }

private:
    struct Sequencer;
    std::unique_ptr<Sequencer> seq_;
    uint32_t deviceId_ = 0;
};

class CMidiSequencer {
public:
    CMidiSequencer();
    virtual ~CMidiSequencer() = default;
    CMidiSequencer(const CMidiSequencer&) = delete;
    CMidiSequencer& operator=(const CMidiSequencer&) = delete;

    // The sequencer's timer tick: nothing here starts the timer, so it never runs.
    virtual void OnTimer() {}

    uint8_t deviceOpened = 0;
    CMidiOut midiOut;
};
