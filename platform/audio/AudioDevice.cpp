/*
 * Mixes 8 or 16-bit PCM buffers, mono or stereo, into one 16-bit stereo stream, resampling them to
 * the output rate. The device and its buffers share one AudioCore: Play puts a buffer in the
 * core's active list, and Render walks that list, sums the buffers in floats, converts the sum and
 * drops the finished ones. SDL's audio callback drives Render, or the caller does through
 * RenderFrames when headless. The core's lock guards play state against the mixing thread;
 * position and end notices run after it is released. Buffers hold the core by shared pointer, so
 * they may outlive the device.
 */
#include "platform/audio/AudioDevice.h"

#include <SDL.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/Clock.h"

namespace plat {

namespace {

// Read when a device is opened, so a change affects later opens and leaves open devices as they
// are.
std::atomic<AudioBackend> g_backend{AudioBackend::kSdl};

// One whole frame in 32.32 fixed point: the high half of a cursor is the frame index, the low half
// the fraction.
constexpr uint64_t kOne = uint64_t{1} << 32;
constexpr uint32_t kMinRate = 100;
constexpr uint32_t kMaxRate = 100000;

bool IsPlayableFormat(const WAVEFORMATEX& f) {
    if (f.wFormatTag != WAVE_FORMAT_PCM) return false;
    if (f.nChannels != 1 && f.nChannels != 2) return false;
    if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16) return false;
    if (f.nSamplesPerSec < kMinRate || f.nSamplesPerSec > kMaxRate) return false;
    // The block size must agree with the other fields (16-bit stereo: 2 * 16 / 8 = 4), because
    // positions are divided by it while FrameAt strides by bits and channels.
    return f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8;
}

// Brings both widths to the 16-bit scale. 8-bit samples are unsigned around 128, so 0 becomes
// -32768, 128 becomes 0 and 255 becomes 32512; 16-bit samples are put together from little-endian
// bytes, which needs no alignment.
inline float SampleAt(const uint8_t* p, int bits) {
    if (bits == 8) return static_cast<float>((static_cast<int>(p[0]) - 128) * 256);
    return static_cast<float>(static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8))));
}

// One source frame as left and right.
template <int Bits, int Channels>
inline void FrameAt(const uint8_t* data, uint32_t frame, float& l, float& r) {
    constexpr int kBytes = Bits / 8;
    const uint8_t* p = data + static_cast<size_t>(frame) * kBytes * Channels;
    l = SampleAt(p, Bits);
    r = Channels == 2 ? SampleAt(p + kBytes, Bits) : l;
}

// Mixes `count` output frames of one buffer, starting at `cursor` (32.32
// frames); the caller guarantees the cursor stays below the end meanwhile.
template <int Bits, int Channels>
void MixRun(const uint8_t* data, uint32_t total, bool loop, uint64_t cursor, uint64_t step, float gain,
            float* acc, uint32_t count) {
    // At the output's own rate and on a whole frame there is nothing to interpolate, and adding
    // whole steps keeps the fraction at zero for the entire run.
    if (step == kOne && (cursor & 0xFFFFFFFFu) == 0) {
        uint32_t i = static_cast<uint32_t>(cursor >> 32);
        for (uint32_t j = 0; j < count; ++j, ++i) {
            float l, r;
            FrameAt<Bits, Channels>(data, i, l, r);
            acc[2 * j] += l * gain;
            acc[2 * j + 1] += r * gain;
        }
        return;
    }
    constexpr float kFrac = 1.0f / 4294967296.0f;
    for (uint32_t j = 0; j < count; ++j, cursor += step) {
        const uint32_t i = static_cast<uint32_t>(cursor >> 32);
        // The last frame has no successor: a loop blends into frame 0, which keeps the seam
        // smooth, and a one-shot repeats the last frame, so nothing past the data is read.
        const uint32_t next = i + 1 < total ? i + 1 : (loop ? 0 : i);
        const float t = static_cast<float>(cursor & 0xFFFFFFFFu) * kFrac;
        float l0, r0, l1, r1;
        FrameAt<Bits, Channels>(data, i, l0, r0);
        FrameAt<Bits, Channels>(data, next, l1, r1);
        // Linear interpolation: with a fraction of 0.25 between samples 100 and 200 this adds 125
        // times the gain. It adds rather than stores, since other buffers may already be in the
        // accumulator.
        acc[2 * j] += (l0 + (l1 - l0) * t) * gain;
        acc[2 * j + 1] += (r0 + (r1 - r0) * t) * gain;
    }
}

using MixFn = void (*)(const uint8_t*, uint32_t, bool, uint64_t, uint64_t, float, float*, uint32_t);

// Rounds to the nearest (ties to even) and clips to 16 bits. The sum of the
// buffers stays far inside the 32-bit range, where the vector conversion and
// lrint agree.
void ToS16(const float* in, int16_t* out, uint32_t count) {
    uint32_t i = 0;
#if defined(__SSE2__)
    // Eight samples a turn; the pack saturates to 16 bits, matching the clamp below, which handles
    // the remaining samples or all of them without SSE2.
    for (; i + 8 <= count; i += 8) {
        const __m128i lo = _mm_cvtps_epi32(_mm_loadu_ps(in + i));
        const __m128i hi = _mm_cvtps_epi32(_mm_loadu_ps(in + i + 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(lo, hi));
    }
#endif
    for (; i < count; ++i) out[i] = static_cast<int16_t>(std::clamp<long>(std::lrint(in[i]), -32768, 32767));
}

// Relies on IsPlayableFormat having passed the format: whatever is not 8 bits is read as 16, and
// whatever is not stereo as mono.
MixFn PickMix(const WAVEFORMATEX& f) {
    if (f.wBitsPerSample == 8) return f.nChannels == 2 ? MixRun<8, 2> : MixRun<8, 1>;
    return f.nChannels == 2 ? MixRun<16, 2> : MixRun<16, 1>;
}

}  // namespace

void SetAudioBackend(AudioBackend backend) { g_backend.store(backend); }
AudioBackend GetAudioBackend() { return g_backend.load(); }

// Volume counts hundredths of a decibel, so 2000 units are a factor of ten: -2000 gives 0.1 and
// -600 about 0.5. The bottom of the range is true silence instead of a very small gain.
float VolumeToGain(int32_t volume) {
    if (volume <= kVolumeMin) return 0.0f;
    if (volume >= kVolumeMax) return 1.0f;
    return static_cast<float>(std::pow(10.0, volume / 2000.0));
}

// ---------------------------------------------------------------- mixer lines

struct MixerLines::State {
    std::atomic<uint32_t> values[kLineCount];
};

MixerLines::MixerLines() : state_(std::make_unique<State>()) {
    for (auto& v : state_->values) v.store(kMaxValue);
}

MixerLines& MixerLines::Instance() {
    // One set of lines for the whole process, so a line's value applies to the buffers of any
    // device.
    static MixerLines lines;
    return lines;
}

void MixerLines::SetValue(int line, uint32_t value) {
    if (line < 0 || line >= kLineCount) return;
    state_->values[line].store(std::min(value, kMaxValue));
}

uint32_t MixerLines::GetValue(int line) const {
    // An unknown line reads as 0, which Gain turns into silence.
    if (line < 0 || line >= kLineCount) return 0;
    return state_->values[line].load();
}

float MixerLines::Gain(int line) const { return static_cast<float>(GetValue(line)) / kMaxValue; }

// ---------------------------------------------------------------- core

// Everything the mixing thread shares with the others. One short lock guards
// the buffers' play state; nobody holds it for longer than a copy or a mix.
struct AudioCore {
    std::mutex lock;
    // Plain pointers that own nothing; ~AudioBuffer takes itself out under the lock, so Render
    // does not meet a destroyed buffer here.
    std::vector<AudioBuffer*> active;  // buffers that play
    uint32_t outputRate = 22050;
    bool headless = true;
    bool paused = false;
    bool foreground = true;
    // 0 while no SDL device is open, as in headless use.
    SDL_AudioDeviceID sdlDevice = 0;
    int failDuplicates = 0;
    // Kept between renders so that its memory is reused rather than allocated for each block.
    std::vector<float> scratch;
    std::function<void()> endNotice;

    // The caller holds the lock. A buffer listed twice would be mixed and advanced twice per
    // block, hence the search.
    void Activate(AudioBuffer* b) {
        if (std::find(active.begin(), active.end(), b) == active.end()) active.push_back(b);
    }
    void Deactivate(AudioBuffer* b) {
        active.erase(std::remove(active.begin(), active.end(), b), active.end());
    }

    void Render(int16_t* out, uint32_t frames);
};

namespace {

struct PendingNotify {
    AudioBuffer::NotifyFn fn;
    int index;
    // The buffer's position epoch when the notice was collected; after a later seek the receiver
    // can tell that the notice is stale.
    uint32_t epoch;
};

// Advances one buffer by `frames` output frames, mixing it into `acc` when it
// is heard, and collects the notification positions its cursor crossed.
void MixBuffer(const WAVEFORMATEX& f, const uint8_t* data, uint32_t total, uint64_t step, float gain,
               float* acc, uint32_t frames, uint64_t& cursor, bool& playing, bool loop, uint64_t& advanced) {
    const uint64_t end = static_cast<uint64_t>(total) << 32;
    const MixFn mix = PickMix(f);
    uint32_t done = 0;
    const uint64_t startFrames = cursor >> 32;
    uint64_t wraps = 0;
    while (done < frames) {
        const uint64_t remain = end - cursor;
        // Output frames until the cursor reaches the end, rounded up: 3 source frames left at step
        // 0.5 take 6, at step 2 they take 2. Limiting the run to this keeps MixRun's reads below
        // the end.
        const uint64_t needed = (remain + step - 1) / step;
        const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(frames - done, needed));
        // A silent buffer skips the mixing but still moves its cursor, so it keeps its time and
        // comes back at the right place.
        if (gain != 0.0f) mix(data, total, loop, cursor, step, gain, acc + 2 * done, count);
        cursor += count * step;
        done += count;
        if (cursor >= end) {
            if (loop) {
                // Subtracting the length, not zeroing, carries the overshoot into the next lap, so
                // a resampled loop does not drift: with 100 frames, 99.5 plus a step of 1.5
                // continues at 1.
                cursor -= end;
                ++wraps;
            } else {
                // A one-shot rewinds, so the next Play starts from the beginning. It counts just
                // the frames up to the end; the rest of the block gets nothing from it.
                cursor = 0;
                playing = false;
                advanced = total - startFrames;
                return;
            }
        }
    }
    // Whole source frames passed, laps included: from frame 90 of 100 with one wrap to frame 20
    // gives 100 + 20 - 90 = 30.
    advanced = wraps * total + (cursor >> 32) - startFrames;
}

}  // namespace

void AudioCore::Render(int16_t* out, uint32_t frames) {
    std::vector<PendingNotify> pending;
    std::function<void()> ended;
    {
        std::lock_guard<std::mutex> guard(lock);
        // Paused output is silence and no cursor moves, so buffers resume where they were.
        if (paused || active.empty()) {
            std::memset(out, 0, sizeof(int16_t) * 2 * frames);
            return;
        }
        scratch.assign(static_cast<size_t>(frames) * 2, 0.0f);
        // The time is needed just by GetPlayedFramesAt, which ignores it when headless.
        const uint32_t mixedAt = headless ? 0 : NowMs();
        const MixerLines& lines = MixerLines::Instance();
        // Finished buffers are gathered and removed after the loop, because erasing from the
        // active list inside it would invalidate the iteration.
        std::vector<AudioBuffer*> stopped;
        for (AudioBuffer* b : active) {
            const WAVEFORMATEX& f = b->format_;
            const uint32_t total = b->size_ / f.nBlockAlign;
            if (total == 0) {
                b->playing_.store(false, std::memory_order_release);
                stopped.push_back(b);
                continue;
            }
            // Source frames per output frame: 11025 Hz into 22050 Hz gives 0.5, and equal rates
            // give exactly kOne, which opens MixRun's fast path.
            const uint64_t step = (static_cast<uint64_t>(f.nSamplesPerSec) << 32) / outputRate;
            // In the background a buffer that is not sticky goes silent but keeps advancing.
            const bool heard = foreground || b->sticky_;
            const float gain = heard ? b->gain_ * lines.Gain(b->line_) : 0.0f;
            // Must be taken before MixBuffer moves the cursor; the notification distances below
            // are measured from it.
            const uint32_t before = static_cast<uint32_t>(b->cursor_ >> 32);
            uint64_t advanced = 0;
            bool playing = true;
            MixBuffer(f, b->data_->data(), total, step, gain, scratch.data(), frames, b->cursor_, playing,
                      b->looping_, advanced);
            if (!playing) b->playing_.store(false, std::memory_order_release);
            b->played_ += advanced;
            b->lastBlock_ = advanced;
            b->lastMixAt_ = mixedAt;
            if (b->notify_ && advanced > 0) {
                // In the order the cursor met them, laps included.
                const size_t first = pending.size();
                std::vector<uint64_t> when;
                for (uint64_t lap = 0; lap * total < advanced; ++lap) {
                    for (size_t k = 0; k < b->notifyFrames_.size(); ++k) {
                        const uint64_t p = b->notifyFrames_[k];
                        // Frames from the block's start to this position, on the given lap. With
                        // 100 frames, a start at 90 and a position at 5, the first pass is at 15
                        // and the next at 115; a block of 30 reports the first. A position exactly
                        // at the block's end waits for the next block, so it is not reported
                        // twice.
                        const uint64_t ahead = (p + total - before) % total + lap * total;
                        if (ahead < advanced) {
                            pending.push_back({b->notify_, static_cast<int>(k), b->epoch_});
                            when.push_back(ahead);
                        }
                    }
                }
                // Positions may be registered in any order, so an index list is sorted by distance
                // and this buffer's stretch of the pending list, from `first` on, is rewritten in
                // that order.
                std::vector<size_t> order(when.size());
                for (size_t i = 0; i < order.size(); ++i) order[i] = i;
                std::sort(order.begin(), order.end(), [&](size_t x, size_t y) { return when[x] < when[y]; });
                std::vector<PendingNotify> sorted;
                for (size_t i : order) sorted.push_back(pending[first + i]);
                std::move(sorted.begin(), sorted.end(), pending.begin() + static_cast<long>(first));
            }
            if (!playing) stopped.push_back(b);
        }
        for (AudioBuffer* b : stopped) Deactivate(b);
        // One notice per block, however many buffers ended in it. Stop removes a buffer directly
        // and so does not raise it.
        if (!stopped.empty()) ended = endNotice;
        ToS16(scratch.data(), out, frames * 2);
    }
    // Called outside our lock: the notified side may take its own. The copies
    // keep whatever the function holds alive even if the buffer goes meanwhile.
    for (const PendingNotify& p : pending) p.fn(p.index, p.epoch);
    // Runs after the position notices, so a listener has heard of a buffer's last positions before
    // its end.
    if (ended) ended();
}

// ---------------------------------------------------------------- buffers

AudioBuffer::AudioBuffer(std::shared_ptr<AudioCore> core, const WAVEFORMATEX& format,
                         std::shared_ptr<std::vector<uint8_t>> data, bool sticky)
    : core_(std::move(core)),
      format_(format),
      size_(static_cast<uint32_t>(data->size())),
      data_(std::move(data)),
      sticky_(sticky) {}

// Taking the lock waits for a mix in progress, which may be using this buffer through the active
// list.
AudioBuffer::~AudioBuffer() {
    std::lock_guard<std::mutex> guard(core_->lock);
    core_->Deactivate(this);
}

// Continues from the current cursor and does not rewind. On a buffer that already plays, it just
// changes the looping.
void AudioBuffer::Play(bool loop) {
    std::lock_guard<std::mutex> guard(core_->lock);
    looping_ = loop;
    if (!playing_.load(std::memory_order_relaxed)) {
        playing_.store(true, std::memory_order_release);
        core_->Activate(this);
    }
}

// Leaves the cursor where it is, so a following Play resumes there.
void AudioBuffer::Stop() {
    std::lock_guard<std::mutex> guard(core_->lock);
    playing_.store(false, std::memory_order_release);
    core_->Deactivate(this);
}

uint32_t AudioBuffer::GetStatus() const {
    std::lock_guard<std::mutex> guard(core_->lock);
    if (!playing_.load(std::memory_order_relaxed)) return 0;
    return kBufferPlaying | (looping_ ? kBufferLooping : 0);
}

// A byte offset, rounded down to a whole frame. It reflects what has been mixed, which is ahead of
// what is heard on a real device.
uint32_t AudioBuffer::GetCurrentPosition() const {
    std::lock_guard<std::mutex> guard(core_->lock);
    return static_cast<uint32_t>(cursor_ >> 32) * format_.nBlockAlign;
}

void AudioBuffer::SetCurrentPosition(uint32_t bytes) {
    std::lock_guard<std::mutex> guard(core_->lock);
    const uint32_t frames = size_ / format_.nBlockAlign;
    const uint32_t frame = bytes / format_.nBlockAlign;
    // Part frames are dropped and a position past the end becomes the start: with 4-byte frames,
    // byte 10 selects frame 2, which reads back as byte 8.
    cursor_ = static_cast<uint64_t>(frame < frames ? frame : 0) << 32;
    played_ = 0;
    lastBlock_ = 0;
    // Marks notices collected before the seek as old, since they may still be on their way outside
    // the lock.
    ++epoch_;
}

uint64_t AudioBuffer::GetPlayedFrames() const {
    std::lock_guard<std::mutex> guard(core_->lock);
    return played_;
}

// Mixing advances the count a block at a time; this spreads the last block over its duration for a
// smooth clock. With 1024 frames at 22050 Hz the block lasts 46 ms, so 23 ms after the mix 512 of
// them are counted.
uint64_t AudioBuffer::GetPlayedFramesAt(uint32_t now) const {
    std::lock_guard<std::mutex> guard(core_->lock);
    if (core_->headless || lastBlock_ == 0 || core_->outputRate == 0) return played_;
    // The block's frames in source frames per output millisecond.
    const int32_t since = std::max<int32_t>(0, TimeDiff(now, lastMixAt_));
    // At least 1, because a very short block would round to 0 ms and be divided by below.
    const uint64_t blockMs = std::max<uint64_t>(1, lastBlock_ * 1000 / format_.nSamplesPerSec);
    // Capped at the block, so when the next mix is late the clock stands still instead of running
    // past what was mixed.
    const uint64_t counted =
        std::min<uint64_t>(lastBlock_, lastBlock_ * static_cast<uint64_t>(since) / blockMs);
    return played_ - lastBlock_ + counted;
}

uint32_t AudioBuffer::GetPositionEpoch() const {
    std::lock_guard<std::mutex> guard(core_->lock);
    return epoch_;
}

void AudioBuffer::SetVolume(int32_t volume) {
    volume = std::clamp(volume, kVolumeMin, kVolumeMax);
    // Computed before locking, to keep the power function out of the time the mixing thread may
    // have to wait.
    const float gain = VolumeToGain(volume);
    std::lock_guard<std::mutex> guard(core_->lock);
    volume_ = volume;
    gain_ = gain;
}

int32_t AudioBuffer::GetVolume() const {
    std::lock_guard<std::mutex> guard(core_->lock);
    return volume_;
}

// Copies up to the end of the buffer without wrapping and returns the bytes taken; a ring-style
// writer must make a second call at offset 0. Duplicates share the data, so they hear the change
// too.
uint32_t AudioBuffer::Write(uint32_t offset, const void* data, uint32_t bytes) {
    if (offset >= size_) return 0;
    const uint32_t n = std::min(bytes, size_ - offset);
    std::lock_guard<std::mutex> guard(core_->lock);
    std::memcpy(data_->data() + offset, data, n);
    return n;
}

void AudioBuffer::SetLine(int line) {
    std::lock_guard<std::mutex> guard(core_->lock);
    line_ = std::clamp(line, 0, MixerLines::kLineCount - 1);
}

// Takes at most four byte positions; the callback receives the index in this list. All checks come
// before the lock, so a refused call leaves the earlier positions in force, and an empty list
// turns notices off.
bool AudioBuffer::SetNotifications(const std::vector<uint32_t>& positions, NotifyFn notify) {
    if (positions.size() > 4) return false;
    std::vector<uint32_t> frames;
    for (uint32_t p : positions) {
        if (p >= size_) return false;
        frames.push_back(p / format_.nBlockAlign);
    }
    std::lock_guard<std::mutex> guard(core_->lock);
    notifyFrames_ = std::move(frames);
    notify_ = positions.empty() ? nullptr : std::move(notify);
    return true;
}

// ---------------------------------------------------------------- device

namespace {

void SdlCallback(void* user, Uint8* stream, int len) {
    // A stereo 16-bit frame is 4 bytes, so a 4096-byte request renders 1024 frames.
    static_cast<AudioCore*>(user)->Render(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(len) / 4);
}

bool OpenSdl(AudioCore& core) {
    // The audio subsystem brings SDL's event subsystem, whose signal handlers would
    // swallow SIGINT and SIGTERM; those are the platform's (platform/Signals.h).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(core.outputRate);
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    // About 46 ms a block at either rate: a sound starts within a block or two,
    // and the mixing thread wakes about 22 times a second (each wake costs more
    // in the kernel than the mix itself).
    want.samples = core.outputRate > 22050 ? 2048 : 1024;
    want.callback = SdlCallback;
    want.userdata = &core;
    SDL_AudioSpec have{};
    // No format changes are allowed (the last 0), so SDL converts if the hardware differs and the
    // callback can count on the wanted layout without a look at `have`.
    core.sdlDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (core.sdlDevice == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // SDL opens devices paused; from here on the callback may run on SDL's thread.
    SDL_PauseAudioDevice(core.sdlDevice, 0);
    return true;
}

}  // namespace

AudioDevice::AudioDevice(std::shared_ptr<AudioCore> core) : core_(std::move(core)) {}

// Returns null when sound is switched off or SDL cannot open a device. Headless opens nothing, and
// time then advances just through RenderFrames.
std::unique_ptr<AudioDevice> AudioDevice::Open(uint32_t outputRate) {
    const AudioBackend backend = GetAudioBackend();
    if (backend == AudioBackend::kNone) return nullptr;
    auto core = std::make_shared<AudioCore>();
    // The rate and the headless flag must be set before OpenSdl, which reads the rate and starts
    // the callback before it returns.
    core->outputRate = outputRate;
    core->headless = backend == AudioBackend::kHeadless;
    if (!core->headless && !OpenSdl(*core)) return nullptr;
    return std::unique_ptr<AudioDevice>(new AudioDevice(core));
}

AudioDevice::~AudioDevice() {
    if (core_->sdlDevice != 0) {
        // Closing waits for a running callback; after it no mixing touches the core.
        SDL_CloseAudioDevice(core_->sdlDevice);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        core_->sdlDevice = 0;
    }
    // Locked after the device is closed, not before: closing waits for the callback, which itself
    // needs this lock. Buffers that outlive the device then report that they have stopped.
    std::lock_guard<std::mutex> guard(core_->lock);
    for (AudioBuffer* b : core_->active) b->playing_.store(false, std::memory_order_release);
    core_->active.clear();
}

uint32_t AudioDevice::OutputRate() const { return core_->outputRate; }
bool AudioDevice::IsHeadless() const { return core_->headless; }

std::shared_ptr<AudioBuffer> AudioDevice::CreateBuffer(const WAVEFORMATEX& format, uint32_t bytes) {
    if (!IsPlayableFormat(format) || bytes < format.nBlockAlign) return nullptr;
    // Starts as silence, which is the midpoint 0x80 for unsigned 8-bit samples and 0 for 16-bit
    // ones. The size check above guarantees at least one whole frame.
    auto data = std::make_shared<std::vector<uint8_t>>(bytes, format.wBitsPerSample == 8 ? 0x80 : 0);
    return std::shared_ptr<AudioBuffer>(new AudioBuffer(core_, format, std::move(data), false));
}

// Like CreateBuffer, but the caller chooses whether the buffer stays audible in the background.
std::shared_ptr<AudioBuffer> AudioDevice::CreateStreamBuffer(const WAVEFORMATEX& format, uint32_t bytes,
                                                             bool sticky) {
    if (!IsPlayableFormat(format) || bytes < format.nBlockAlign) return nullptr;
    auto data = std::make_shared<std::vector<uint8_t>>(bytes, format.wBitsPerSample == 8 ? 0x80 : 0);
    return std::shared_ptr<AudioBuffer>(new AudioBuffer(core_, format, std::move(data), sticky));
}

// The copy shares the sample data but has its own play state, so one sound can overlap itself.
// Volume and line are carried over; cursor, looping and notifications are not. A source from
// another device is refused.
std::shared_ptr<AudioBuffer> AudioDevice::Duplicate(const AudioBuffer& source) {
    if (source.core_ != core_) return nullptr;
    {
        std::lock_guard<std::mutex> guard(core_->lock);
        // Failures requested through FailNextDuplicates, used up one per call.
        if (core_->failDuplicates > 0) {
            --core_->failDuplicates;
            return nullptr;
        }
    }
    auto copy =
        std::shared_ptr<AudioBuffer>(new AudioBuffer(core_, source.format_, source.data_, source.sticky_));
    std::lock_guard<std::mutex> guard(core_->lock);
    copy->volume_ = source.volume_;
    copy->gain_ = source.gain_;
    copy->line_ = source.line_;
    return copy;
}

void AudioDevice::FailNextDuplicates(int count) {
    std::lock_guard<std::mutex> guard(core_->lock);
    core_->failDuplicates = count;
}

void AudioDevice::SetPaused(bool paused) {
    {
        std::lock_guard<std::mutex> guard(core_->lock);
        core_->paused = paused;
    }
    // Called after the lock is released: SDL takes its device lock here and also holds it around
    // the callback, which waits for ours, so holding both could deadlock. The flag set above also
    // silences headless rendering.
    if (core_->sdlDevice != 0) SDL_PauseAudioDevice(core_->sdlDevice, paused ? 1 : 0);
}

bool AudioDevice::IsPaused() const {
    std::lock_guard<std::mutex> guard(core_->lock);
    return core_->paused;
}

void AudioDevice::SetForeground(bool foreground) {
    std::lock_guard<std::mutex> guard(core_->lock);
    core_->foreground = foreground;
}

void AudioDevice::SetEndNotice(std::function<void()> notice) {
    std::lock_guard<std::mutex> guard(core_->lock);
    core_->endNotice = std::move(notice);
}

// Mixes on the calling thread, so notices also run on it before this returns.
void AudioDevice::RenderFrames(int16_t* out, uint32_t frames) { core_->Render(out, frames); }

}  // namespace plat
