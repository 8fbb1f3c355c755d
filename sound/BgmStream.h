// The background music behind channel 33: an Ogg Vorbis or PCM WAVE entry
// streamed into an eight-second buffer that a refill thread tops up a quarter at
// a time as the play cursor passes the end of each quarter. Two channel records
// let a new piece fade in while the previous one fades out; a piece may have an
// intro part played once before its loop part. A fade thread steps the volumes
// every 40 ms along a 500-point logarithmic curve. One lock guards the sources,
// the fade fields, the channel indices and the volumes.
//
// The same machinery carries other streamed voices (the CD tracks): the open
// callback may hand in a PCM source instead of a file, the buffers may play
// through another mixer line, and an end notice tells when a piece has played out.
#pragma once

#include <vorbis/vorbisfile.h>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Types.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/WaveFormat.h"

// A PCM source a part may be read from instead of a file. Read and Rewind run
// with the stream's lock held, on the thread that opens, plays or refills.
class CBgmSource {
public:
    virtual ~CBgmSource() = default;
    // The shape of what Read gives: PCM, 8-bit unsigned or 16-bit, 1 or 2 channels.
    virtual plat::WAVEFORMATEX Format() const = 0;
    // Fills up to `bytes` bytes with whole frames; the bytes given, 0 at the end.
    virtual uint32_t Read(uint8_t* out, uint32_t bytes) = 0;
    // Back to the first frame of the part; false when that cannot be done.
    virtual bool Rewind() = 0;
};

// What the open callback fills for one part: the caller sets the name (null or
// empty: no such part); the callback sets a readable descriptor (−1 none) and
// the byte range of the entry inside it, or else a PCM source.
struct BgmPartRequest {
    const char* name = nullptr;
    int handle = -1;
    uint64_t start = 0;
    uint64_t end = 0;
    std::shared_ptr<CBgmSource> source;
};

// Called on the thread that opens a piece, with the stream's lock held.
using BgmOpenCallback = std::function<plat::BOOL(BgmPartRequest* intro, BgmPartRequest* loop)>;
using BgmCloseCallback = std::function<void(int intro, int loop)>;
// Called on the refill thread, without the stream's lock, once the current piece
// has played to the end of its data (not after Stop). It must not block.
using BgmEndNotice = std::function<void()>;

class CBgmStream {
public:
    static constexpr int kFadeCurveSize = 500;
    // Fade modes.
    static constexpr int kFadeNone = 0;
    static constexpr int kFadeIn = 1;
    static constexpr int kFadeOut = 2;
    // The buffer of each channel holds this much sound, refilled a quarter at a time.
    static constexpr uint32_t kDefaultBufferMs = 8000;

    CBgmStream();
    virtual ~CBgmStream();
    CBgmStream(const CBgmStream&) = delete;
    CBgmStream& operator=(const CBgmStream&) = delete;

    plat::BOOL Create(plat::AudioDevice* device, uint32_t rate, uint16_t channels, uint16_t bits,
                      BgmOpenCallback openCallback, BgmCloseCallback closeCallback, uint8_t stickyFocus,
                      uint32_t bufferMs = kDefaultBufferMs);
    void Destroy();
    // The mixer line the buffers play through (wave out unless set).
    void SetLine(int line);
    void SetEndNotice(BgmEndNotice notice);
    // Holds the current piece where it is, or lets it go on; a stopped or ended
    // piece stays as it is.
    void Pause(bool pause);
    // Prepares the other channel with a new piece.
    plat::BOOL Open(const char* introName, const char* loopName);
    // Starts the prepared piece, fading it in over fadeMs (0: at once).
    void Play(uint32_t fadeMs, uint8_t loop);
    void Stop(uint32_t fadeMs);
    void SetMute(uint8_t mute);
    void SetChannelVolume(uint8_t channel, int32_t volume);
    void CloseChannel(uint8_t channel);

    // The music volume of the channel manager; applied to the current channel
    // at once unless a fade runs (the fade ends on it).
    void SetMasterVolume(int32_t volume);
    int32_t GetMasterVolume() const;
    int GetFadeMode() const;
    // True while the current channel's buffer plays (not while paused).
    bool IsPlaying() const;
    // Milliseconds the current piece has played since its start.
    uint32_t GetPositionMs() const;
    // Frames of the piece's own rate played since its start.
    uint64_t GetPlayedFrames() const;
    int32_t GetChannelVolume(uint8_t channel) const;
    uint8_t GetCurrentIndex() const;

    // Blocks until no refill is signalled or running (tests render in steps of
    // at most a quarter and wait between them); false after `timeoutMs`.
    bool WaitForRefills(uint32_t timeoutMs);
    // Blocks until a running fade has taken the step it is due by plat::NowMs
    // (one every 40 ms since its last); at once when none is due. The fade
    // thread times its steps on the steady clock, so a test whose manual clock
    // runs ahead of it calls this after each advance; false after `timeoutMs`.
    bool WaitForFadeStep(uint32_t timeoutMs);

    static const std::array<int32_t, kFadeCurveSize>& FadeCurve();

private:
    struct SourcePart {
        int handle = -1;
        uint64_t start = 0;
        uint64_t end = 0;
        uint64_t position = 0;
        bool decoderOpen = false;
        OggVorbis_File decoder{};
        std::shared_ptr<CBgmSource> source;
        bool Present() const { return handle >= 0 || source != nullptr; }
    };
    struct ChannelRecord {
        std::shared_ptr<plat::AudioBuffer> buffer;
        std::array<SourcePart, 2> parts;
        uint32_t bufferSize = 0;
        uint32_t quarter = 0;
        int currentPart = 1;
        int kind = 0;  // 0 PCM WAVE, 1 Ogg Vorbis, 2 PCM source
        int32_t volume = 0;
        int32_t fadeOutStartVolume = 0;
        uint8_t loop = 0;
        uint8_t ended = 0;
        int endQuarter = -1;  // the quarter whose end is the end of the data
        uint32_t wraps = 0;   // buffer laps since Play, for the position
    };
    // The eight position notifications arrive here from the mixer; shared so a
    // late notification never outlives its target.
    struct Signals;

    static size_t BgmFileRead(void* ptr, size_t size, size_t count, void* part);
    static int BgmFileSeek(void* part, ogg_int64_t offset, int whence);
    static int OggSourceClose(void* part);
    static long BgmFileTell(void* part);

    bool MakeBuffer(ChannelRecord& ch, const plat::WAVEFORMATEX& format);
    bool OpenOggSource(SourcePart& part, plat::WAVEFORMATEX* format);
    bool OpenWaveSource(SourcePart& part, plat::WAVEFORMATEX* format);
    void CloseChannelLocked(uint8_t channel);
    void SetChannelVolumeLocked(uint8_t channel, int32_t volume);
    // Fills `n` bytes; false at the end of the data.
    bool Fill(ChannelRecord& ch, uint8_t* out, uint32_t n);
    bool FillWave(ChannelRecord& ch, uint8_t* out, uint32_t n);
    bool FillOgg(ChannelRecord& ch, uint8_t* out, uint32_t n);
    bool FillSource(ChannelRecord& ch, uint8_t* out, uint32_t n);
    void FillQuarterLocked(ChannelRecord& ch, int quarter);
    uint32_t FadeOutStepLocked(uint8_t channel);
    void RefillThread();
    void FadeThread();
    // True when the current piece has just played out.
    bool OnNotify(int event, uint32_t epoch);

    plat::AudioDevice* device = nullptr;
    std::array<ChannelRecord, 2> channels;
    int32_t masterVolume = 0;
    std::shared_ptr<Signals> signals;
    std::thread refillThread;
    std::thread fadeThread;
    uint32_t lastTick = 0;
    uint32_t fadeLength = 0;
    uint32_t fadeElapsed = 0;
    mutable std::mutex lock;
    std::condition_variable fadeStepped;  // with `lock`: the fade thread took a step
    int fadeMode = kFadeNone;
    uint8_t current = 0;
    uint8_t other = 1;
    uint8_t stickyFocus = 0;
    uint8_t crossFade = 0;
    uint8_t mute = 0;
    bool paused = false;
    int line = plat::MixerLines::kWaveOut;
    uint32_t bufferMs = kDefaultBufferMs;
    BgmEndNotice endNotice;
    BgmOpenCallback openCallback = nullptr;
    BgmCloseCallback closeCallback = nullptr;
    plat::WAVEFORMATEX format{};
    bool created = false;
};
