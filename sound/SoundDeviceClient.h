// A player with voices of its own on the channel manager's audio device (the CD
// voice, a movie's sound). The manager tells it when the device goes and when a
// device is open again (a sample-rate change reopens it), so the player can make
// its voices anew and carry on where they were.
#pragma once

namespace plat {
class AudioDevice;
}

class CSoundDeviceClient {
public:
    virtual ~CSoundDeviceClient() = default;
    // A device is open: make the voices on it. Called when the client is added
    // while a device is open, and after every reopening.
    virtual void OnDeviceOpened(plat::AudioDevice& device) = 0;
    // The device is about to close: drop every buffer made on it now.
    virtual void OnDeviceClosing() = 0;
    // The manager is being destroyed: no further calls, and the client must not
    // call it any more (nor remove itself).
    virtual void OnManagerGone() {}
};
