// What the system settings sheet asks of the game above it: the interpreter's music
// and channel records, the text speed of the message windows, and the game's
// message box. The game implements it (game/GameHosts.h); tests pass their own.
#pragma once

#include <string>

class CSystemSheetHost {
public:
    virtual ~CSystemSheetHost() = default;

    // The interpreter's music: its source (0 none yet, 1 other, 2 a wave or Ogg
    // stream on channel 33, 4 CD-DA), whether it should be playing, whether it
    // loops, and the name of the current piece (CP932).
    virtual int GetBgmSourceType() const = 0;
    virtual bool IsBgmPlaying() const = 0;
    virtual bool IsBgmLooping() const = 0;
    virtual std::string GetMusicName() const = 0;
    // The interpreter's state byte of a sound channel (0 idle, 2 looping, …).
    virtual void SetChannelState(int channel, int state) = 0;
    // The application's message speed changed: the message windows take it when
    // the script's text speed is on.
    virtual void ApplyMessageSpeed() = 0;
    // A message with the game's caption and an OK button (CP932).
    virtual void ShowMessage(const std::string& textCp932) = 0;
};
