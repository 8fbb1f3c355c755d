// What the channel manager tells the game above it, and the one thing it asks of
// it. The game implements this (game/GameHosts.h); tests pass their own. Every
// call arrives on the user-interface thread.
#pragma once

class CSoundChannelListener {
public:
    virtual ~CSoundChannelListener() = default;

    // Channel `channel` fell silent by a fade-out, or a fade-out found nothing
    // playing: the interpreter's record of the channel goes back to free.
    virtual void OnChannelFreed(int channel) = 0;

    // After the game came back to the foreground, the voice and the music wait a
    // moment before their new volume. True when that wait is due, and it is then
    // spent (the next call answers false until the game returns again). With
    // `evenWhileSheetOpen` false the wait stays due while the settings sheet is open.
    virtual bool TakeResumeVolumeDelay(bool evenWhileSheetOpen) = 0;
};
