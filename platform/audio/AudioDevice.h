// The audio device: our own software mixer. Sound buffers hold PCM in their
// own format; the mixer resamples them linearly to the output rate, puts mono
// on both sides, applies each buffer's volume and its mixer line, sums and
// clips into signed 16-bit stereo. The SDL backend runs the mixer from its
// audio callback; the headless backend mixes only when a test asks for frames.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/audio/WaveFormat.h"

namespace plat {

enum class AudioBackend {
    kSdl,       // the real device through SDL's audio callback
    kHeadless,  // rendered on demand by RenderFrames
    kNone,      // no audio device on this machine
};

// Chosen once by the program (tests pick kHeadless); read by AudioDevice::Open.
void SetAudioBackend(AudioBackend backend);
AudioBackend GetAudioBackend();

// Buffer status bits, with the numbers of the original's sound buffers.
inline constexpr uint32_t kBufferPlaying = 0x1;
inline constexpr uint32_t kBufferLooping = 0x4;

// Volumes are hundredths of a decibel: 0 full, −10000 silent.
inline constexpr int32_t kVolumeMin = -10000;
inline constexpr int32_t kVolumeMax = 0;
// Gain 10^(V/2000); exactly 0 at −10000.
float VolumeToGain(int32_t volume);

// The virtual mixer lines (wave out, synthesizer, compact disc, auxiliary,
// digital). They scale our own output only; the desktop's volume is never
// touched. Values run 0..65535 like a mixer control; all start at full.
class MixerLines {
public:
    static constexpr int kLineCount = 5;
    static constexpr int kWaveOut = 0;
    static constexpr int kCompactDisc = 2;
    static constexpr uint32_t kMaxValue = 65535;

    static MixerLines& Instance();
    void SetValue(int line, uint32_t value);
    uint32_t GetValue(int line) const;
    float Gain(int line) const;

private:
    MixerLines();
    struct State;
    std::unique_ptr<State> state_;
};

class AudioDevice;
struct AudioCore;

class AudioBuffer {
public:
    ~AudioBuffer();
    AudioBuffer(const AudioBuffer&) = delete;
    AudioBuffer& operator=(const AudioBuffer&) = delete;

    // Starts the buffer, or on a playing buffer only changes its loop flag.
    void Play(bool loop);
    // Stops and keeps the play cursor where it is.
    void Stop();
    uint32_t GetStatus() const;
    // Without the device's lock: the mixer ends a sound by clearing an atomic.
    bool IsPlaying() const { return playing_.load(std::memory_order_acquire); }
    // Positions are bytes of the buffer's own format.
    uint32_t GetCurrentPosition() const;
    void SetCurrentPosition(uint32_t bytes);
    void SetVolume(int32_t volume);
    int32_t GetVolume() const;
    const WAVEFORMATEX& Format() const { return format_; }
    uint32_t Size() const { return size_; }
    // Copies bytes into the buffer (clamped to its size); answers the bytes copied.
    uint32_t Write(uint32_t offset, const void* data, uint32_t bytes);
    // Which mixer line scales this buffer (wave out by default).
    void SetLine(int line);

    // Frames played since the last SetCurrentPosition (laps included).
    uint64_t GetPlayedFrames() const;
    // The same as a clock at `now` (a NowMs time): the SDL device mixes a block
    // of about 46 ms at once, so the frames of the last block are counted as the
    // time since it was mixed goes by, reaching GetPlayedFrames a block later.
    // It never runs back and never passes GetPlayedFrames. The headless device
    // answers GetPlayedFrames.
    uint64_t GetPlayedFramesAt(uint32_t now) const;
    // Counts the SetCurrentPosition calls: a notification carrying an older
    // count was computed before the cursor was moved.
    uint32_t GetPositionEpoch() const;

    // Streaming buffers: up to four positions (bytes); when the play cursor
    // crosses one, `notify(index, epoch)` is called from the mixing thread after
    // the mixer has let go of its lock. It must not block.
    using NotifyFn = std::function<void(int index, uint32_t epoch)>;
    bool SetNotifications(const std::vector<uint32_t>& positions, NotifyFn notify);

private:
    friend class AudioDevice;
    friend struct AudioCore;
    AudioBuffer(std::shared_ptr<AudioCore> core, const WAVEFORMATEX& format,
                std::shared_ptr<std::vector<uint8_t>> data, bool sticky);

    std::shared_ptr<AudioCore> core_;
    WAVEFORMATEX format_;
    uint32_t size_;
    std::shared_ptr<std::vector<uint8_t>> data_;  // shared with duplicates
    bool sticky_;                                 // stays audible while the game is in the background
    // Mixer state, guarded by the core's lock. `playing_` is written only under
    // it but read without it.
    uint64_t cursor_ = 0;  // frames in 32.32 fixed point
    std::atomic<bool> playing_{false};
    bool looping_ = false;
    int32_t volume_ = 0;
    float gain_ = 1.0f;
    int line_ = MixerLines::kWaveOut;
    uint64_t played_ = 0;
    uint64_t lastBlock_ = 0;  // frames the last mix advanced it (SDL device)
    uint32_t lastMixAt_ = 0;  // when that mix ran
    uint32_t epoch_ = 0;
    std::vector<uint32_t> notifyFrames_;
    NotifyFn notify_;
};

class AudioDevice {
public:
    // Opens the device of the chosen backend at 22050 or 44100 Hz output;
    // null when there is no device (no SDL audio, or the kNone backend).
    static std::unique_ptr<AudioDevice> Open(uint32_t outputRate);
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    uint32_t OutputRate() const;
    bool IsHeadless() const;

    // A static buffer of `bytes` bytes (filled with Write). Only PCM, 8-bit
    // unsigned or 16-bit signed, mono or stereo, 100..100000 Hz, with a matching
    // block align; anything else fails (null).
    std::shared_ptr<AudioBuffer> CreateBuffer(const WAVEFORMATEX& format, uint32_t bytes);
    // A streaming buffer; `sticky` keeps it audible while the game is in the background.
    std::shared_ptr<AudioBuffer> CreateStreamBuffer(const WAVEFORMATEX& format, uint32_t bytes, bool sticky);
    // Shares the samples, with its own cursor, state and volume.
    std::shared_ptr<AudioBuffer> Duplicate(const AudioBuffer& source);

    // Test hook: the next `count` duplicates fail, as they may on a device short
    // of buffers.
    void FailNextDuplicates(int count);

    // Pausing stops the output and every cursor; the sounds stay as they are.
    void SetPaused(bool paused);
    bool IsPaused() const;
    // In the background only sticky buffers are heard; the others keep advancing.
    void SetForeground(bool foreground);
    // Called on the mixing thread, after the device's lock is let go, once for
    // each mix in which a sound that does not loop played to its end: whoever
    // polls IsPlaying for an end may sleep until then. It must not block.
    void SetEndNotice(std::function<void()> notice);

    // Mixes `frames` stereo frames into `out` (2 × frames samples). The SDL
    // callback calls this; on the headless device tests call it.
    void RenderFrames(int16_t* out, uint32_t frames);

private:
    AudioDevice(std::shared_ptr<AudioCore> core);
    std::shared_ptr<AudioCore> core_;
};

}  // namespace plat
