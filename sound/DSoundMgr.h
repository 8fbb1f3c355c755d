// The sound device layer of the game: 42 numbered channels over our software
// mixer. Every channel but 33 holds one static buffer with the whole sound and up
// to three duplicates, played in turn so a sound can restart while its previous
// start still sounds; channel 33 is the streamed music (CBgmStream). Levels
// 0..255 become attenuations through the volume table, after the category's
// percentage and mute (effects 0–31, voice 32, music 33; 34–41 take neither).
// The percentages and the levels a fade returns to are the application's
// settings, read when they are used; what the manager reports upward goes to its
// listener (sound/SoundChannelListener.h).
//
// After the game came back to the foreground, the first volume change of the
// voice or the music (or any fade-in) holds that channel for 400 ms: what the
// channel is told meanwhile reaches its buffers, or the music stream, in the same
// order once the time is up, and its queries answer as if it already had. The
// caller never waits; UpdateFades lets a hold that is due go, and HoldWakeDelay
// tells the idle wait when that is.
//
// Channel numbers outside 0..41 do nothing and answer 0/FALSE.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "io/GameAppSettings.h"
#include "platform/Types.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/WaveFormat.h"
#include "sound/SoundChannels.h"

class CFile;
class CBgmStream;
class CPackFile;
class CSoundChannelListener;
class CSoundDeviceClient;
struct BgmPartRequest;

class CDSoundMgr {
public:
    static constexpr int kChannelCount = sound_channel::kCount;
    static constexpr int kMusicChannel = sound_channel::kMusic;
    static constexpr int kVoiceChannel = sound_channel::kVoice;
    static constexpr int kKeepAliveChannel = sound_channel::kKeepAlive;
    static constexpr int kBuffersPerChannel = 4;

    // `settings` must outlive the manager; a null listener hears nothing and
    // never makes the voice or the music wait.
    explicit CDSoundMgr(const GameAppSettings& settings, CSoundChannelListener* listener = nullptr);
    virtual ~CDSoundMgr();
    CDSoundMgr(const CDSoundMgr&) = delete;
    CDSoundMgr& operator=(const CDSoundMgr&) = delete;

    // 0 ready; 1 no audio device or no IMA ADPCM codec; 3 the output could not
    // be set up. `resultCode` (may be null) receives the device's last result.
    // Rate index 0 is 22050 Hz output, 1 is 44100 Hz.
    uint8_t Init(uint32_t* resultCode, uint8_t rateIndex);
    void Release();

    plat::BOOL LoadWave(CFile* file, uint32_t length, int channel, const char* name);
    plat::BOOL CreateChannelBuffers(int channel, const plat::WAVEFORMATEX* format, const void* data,
                                    uint32_t size);
    void Play(int channel, uint8_t loop, uint8_t wait);
    void StopChannel(int channel, uint8_t release);
    void FreeChannel(int channel);
    void StopAll(uint8_t release);
    void SetVolume(int channel, uint8_t level);
    plat::BOOL FadeOut(int channel, uint32_t ms);
    plat::BOOL FadeIn(int channel, uint32_t ms);
    void UpdateFades(uint32_t now);
    // A fade UpdateFades steps is running.
    bool AnyFadeRunning() const;
    plat::BOOL IsFadingOut(int channel) const;
    plat::BOOL IsFadingIn(int channel) const;
    plat::BOOL IsPlaying(int channel) const;
    plat::BOOL AnyPlaying() const;
    plat::BOOL IsWaitSoundPlaying() const;
    uint32_t GetPositionMs(int channel) const;
    uint8_t GetLoopFlag(int channel) const;
    void SetLoopFlag(int channel, uint8_t flag);
    void SuspendIfLooping(int channel);
    void ResumeIfLooping(int channel);
    void MuteEffects(uint8_t mute);
    void MuteBgm(uint8_t mute);
    void MuteVoice(uint8_t mute);

    // Milliseconds from `now` until a held channel is let go (0: due now);
    // UINT32_MAX while nothing is held.
    uint32_t HoldWakeDelay(uint32_t now) const;
    // The channel is held after the game's return (see above).
    bool IsHeld(int channel) const { return hold.channel == channel && channel >= 0; }

    uint8_t GetRateIndex() const { return rateIndex; }
    uint8_t GetLevel(int channel) const;
    // The music stream (null before Init or without a device).
    CBgmStream* GetBgmStream() const { return bgmStream.get(); }
    // The device the channels play on (null before Init or without a device):
    // the main window pauses it around a child program and tells it when the
    // game goes to the background; tests render from it.
    plat::AudioDevice* GetDevice() const { return device.get(); }
    // The pack of the wave-music kind the music stream opens its parts from
    // (null: no music opens). Not owned.
    void SetMusicPack(CPackFile* pack) { musicPack = pack; }
    CPackFile* GetMusicPack() const { return musicPack; }
    // Players with voices of their own on the device (sound/SoundDeviceClient.h);
    // not owned. Adding one while a device is open tells it at once.
    void AddDeviceClient(CSoundDeviceClient* client);
    void RemoveDeviceClient(CSoundDeviceClient* client);
    // Given to every device this manager opens (plat::AudioDevice::SetEndNotice):
    // called on the mixing thread when a sound that does not loop has ended.
    void SetEndNotice(std::function<void()> notice);

    // Parses an uncompressed RIFF WAVE read through the file: format (18 bytes),
    // data and its size. The walk stops at `length` or at what was read.
    static plat::BOOL ParseWave(CFile* file, uint32_t length, plat::WAVEFORMATEX* format,
                                std::vector<uint8_t>* data, uint32_t* dataSize);

private:
    struct Channel {
        uint8_t loop = 0;
        uint8_t wait = 0;
        uint8_t level = 0;
        uint8_t fadeStartLevel = 0;
        int32_t rotation = 0;
        std::array<std::shared_ptr<plat::AudioBuffer>, kBuffersPerChannel> buffers;
        uint32_t fadeStartTime = 0;
        uint32_t fadeLength = 0;
        uint8_t fadingOut = 0;
        uint8_t fadingIn = 0;
    };

    // What a held channel's buffers or stream are still to be told, in order.
    struct Hold {
        int channel = -1;  // -1: nothing held
        uint32_t until = 0;
        std::vector<std::function<void()>> actions;
        bool lastIsVolume = false;  // a later volume replaces it
        int8_t playing = -1;        // what the queued actions leave: -1 ask the buffer
        int8_t musicFade = -1;      // the same for the music's fade mode
    };

    static bool ValidChannel(int channel) { return channel >= 0 && channel < kChannelCount; }
    // The channel is held (a hold that is due is let go first).
    bool Holding(int channel);
    // Queues what the held channel's buffers or stream are to be told.
    // `isVolume`: it only sets a volume, so a volume queued right before it is dropped.
    void Queue(std::function<void()> action, bool isVolume = false);
    void StartHold(int channel);
    void ReleaseHoldIfDue(uint32_t now);
    void ReleaseHold();
    void StopBuffers(int channel);
    void StopMusic(uint32_t fadeMs);
    int MusicFadeMode() const;
    bool MakeBuffers(int channel, const plat::WAVEFORMATEX& format, const void* data, uint32_t size);
    void ReleaseBuffers(Channel& ch);
    uint8_t LevelAfterFade(int channel) const;
    void ClearScriptState(int channel);
    void ApplyResumeDelay(int channel);

    const GameAppSettings& settings;
    CSoundChannelListener* listener;
    CPackFile* musicPack = nullptr;
    std::unique_ptr<plat::AudioDevice> device;
    std::array<Channel, kChannelCount> channels;
    uint8_t rateIndex = 0;
    uint8_t effectsMute = 0, bgmMute = 0, voiceMute = 0;
    std::unique_ptr<CBgmStream> bgmStream;
    uint32_t pendingBgmFade = 0;
    std::vector<CSoundDeviceClient*> deviceClients;
    std::function<void()> endNotice;
    Hold hold;
};

// The stream's file callbacks: open the parts' entries of the wave-music kind
// in `pack` (null: nothing opens) as raw handles, and close them again.
plat::BOOL OpenBgmFiles(CPackFile* pack, BgmPartRequest* intro, BgmPartRequest* loop);
void CloseBgmFiles(int intro, int loop);
