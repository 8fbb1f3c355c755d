// The CD-DA player: plays the audio tracks of a disc one at a time, optionally
// looping, as a streamed voice on the mixer's CD line, and fades that line in or
// out. The "device" is the first source that holds audio: a disc in a drive, a
// BIN/CUE image in the game folder, or the track files CD/TRACKnn.ogg|flac|wav
// (sound/CdDisc.h); every play opens it afresh. Without any of them nothing plays.
//
// A track plays from its start to two seconds before its end; a resume plays on
// to the end of the track. When the end is heard the notification window gets
// MM_MCINOTIFY (wParam 1, MCI_NOTIFY_SUCCESSFUL; lParam the device id) from the
// thread that noticed it, and answers with OnPlayComplete. The end of a fade-out
// posts WM_USER+272. Everything but that notice runs on the user-interface thread.
//
// Positions: TMSF packs track | minutes << 8 | seconds << 16 | frames << 24 (the
// minutes, seconds and frames into the track), MSF minutes | seconds << 8 |
// frames << 16 from the start of the disc; a frame is 1/75 s.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Types.h"
#include "platform/Window.h"
#include "sound/CdDisc.h"
#include "sound/SoundDeviceClient.h"

namespace plat {
class AudioDevice;
}  // namespace plat
class CBgmStream;
class CDSoundMgr;
class CMixerVolume;

class CCDAudio : public CSoundDeviceClient {
public:
    static constexpr plat::WPARAM kNotifySuccessful = 1;
    static constexpr uint32_t kFadeDoneMessage = plat::WM_USER + 272;
    static constexpr int kMixerCdLine = 2;

    // `notifyWnd` (may be null) receives the notices; drive index −1 is the
    // system's default drive, n the n-th drive.
    CCDAudio(plat::Window* notifyWnd, int driveIndex, int firstTrack, int lastTrack);
    ~CCDAudio() override;
    CCDAudio(const CCDAudio&) = delete;
    CCDAudio& operator=(const CCDAudio&) = delete;

    // The mixer whose CD line carries and fades the voice, and the channel
    // manager whose device it plays on (either may be null: no fades, no sound).
    void Attach(CMixerVolume* mixer, CDSoundMgr* sound);
    // The folder searched for an image and track files (the game folder).
    void SetGameFolder(std::string folder) { search_.gameFolder = std::move(folder); }
    // The drives tried first; by default the ones libcdio finds for the drive index.
    void SetDrives(std::vector<std::string> drives) {
        search_.drives = std::move(drives);
        drivesListed_ = true;
    }

    void SetTrack(int track, uint8_t loop);
    void SetTrackRange(int first, int last);
    void Play();
    void StopIfPlaying();
    void Close();
    void Pause(uint8_t pause);
    void OnPlayComplete();
    // format 0: ms since the play started; 1 MSF; 2 TMSF (bytes b0..b3). Any
    // pointer may be null; false when nothing plays.
    plat::BOOL GetPosition(uint8_t format, uint32_t* ms, uint32_t* b0, uint32_t* b1, uint32_t* b2,
                           uint32_t* b3);
    bool GetPositionMs(uint32_t* ms);
    uint8_t IsPlaying() const { return playing_; }
    uint8_t IsFading() const { return fade_.running; }
    uint8_t FadeOut(uint32_t ms);
    uint8_t FadeIn(uint32_t ms);
    void FadeTick(uint32_t now);
    // From = TMSF(track) and to = TMSF(track, its length less two seconds); the
    // device must be open. False (both 0) for a track the disc does not have.
    plat::BOOL GetPlayRange(uint32_t* from, uint32_t* to, int track);

    int GetCurrentTrack() const { return track_; }
    int GetFirstTrack() const { return firstTrack_; }
    int GetLastTrack() const { return lastTrack_; }
    uint8_t IsPaused() const { return paused_; }
    bool IsOpen() const { return disc_ != nullptr; }
    // The source of the open device (kNone while closed).
    cdda::SourceKind GetSourceKind() const;
    // The voice's stream, for tests that render in steps (null without a device,
    // and until the first disc is opened).
    CBgmStream* GetVoice() const { return voice_.get(); }

    static uint32_t PackTmsf(int track, uint32_t m, uint32_t s, uint32_t f);
    static uint32_t PackMsf(uint32_t m, uint32_t s, uint32_t f);

    void OnDeviceOpened(plat::AudioDevice& device) override;
    void OnDeviceClosing() override;
    void OnManagerGone() override { sound_ = nullptr; }

private:
    // A fade of the CD line from its present level, begun at the next tick.
    void StartFade(uint32_t ms, bool out);
    struct Fade {
        int32_t startLevel = 0;
        uint32_t startTime = 0;
        uint32_t length = 0;
        uint8_t running = 0, fadeOut = 0, fadeIn = 0, finished = 0, started = 0;
        int32_t lastLevel = -1;
    };

    bool Open();
    void CloseDevice();
    // The voice on the audio output, made when a disc is first opened: a game that
    // plays no CD keeps no buffers and no threads for one.
    bool MakeVoice();
    // Streams the current track between two TMSF positions, or between two
    // sample frames at the track's own rate.
    bool StartTmsf(uint32_t from, uint32_t to);
    bool StartFrames(uint64_t from, uint64_t to);
    bool StartSpan(std::unique_ptr<cdda::CTrackDecoder> decoder, uint64_t from, uint64_t to);
    // TMSF position of a track to the sample frame at the track's rate.
    static uint64_t TmsfToFrame(uint32_t tmsf, uint32_t rate);
    // The track's sample frame the voice has reached.
    uint64_t CurrentFrame() const;

    plat::Window* notifyWnd_;
    CMixerVolume* mixer_ = nullptr;
    CDSoundMgr* sound_ = nullptr;
    plat::AudioDevice* device_ = nullptr;  // the channel manager's, while it is open
    int driveIndex_;
    bool drivesListed_ = false;
    cdda::DiscSearch search_;
    std::unique_ptr<cdda::CDisc> disc_;
    std::unique_ptr<CBgmStream> voice_;
    std::shared_ptr<cdda::CTrackSpan> span_;     // what the voice plays
    std::shared_ptr<cdda::CTrackSpan> pending_;  // handed to the voice's open callback
    uint32_t deviceId_ = 0;
    uint32_t nextDeviceId_ = 1;
    // Each piece handed to the voice has a serial; the thread that hears its end
    // stores it, and OnPlayComplete acts only on the piece now playing, so a
    // notice left over from an earlier piece never ends the next one.
    uint32_t spanSerial_ = 0;
    std::atomic<uint32_t> endedSerial_{0};
    bool voiceHasPiece_ = false;
    uint64_t spanEnd_ = 0;    // sample frame where the voice's piece ends
    uint64_t heldFrame_ = 0;  // where the piece stands while the voice is gone

    uint8_t loop_ = 0;
    int firstTrack_;
    int lastTrack_;
    int track_ = 0;
    uint8_t playing_ = 0;
    uint8_t paused_ = 0;
    uint64_t playStart_ = 0;  // sample frame where the play started
    uint64_t spanStart_ = 0;  // sample frame where the voice's piece started
    Fade fade_;
};
