// The sound of a movie: one streaming buffer on the audio device, signed 16-bit
// stereo at a rate the movie chooses, one second long in four quarters. The
// mixer reports each quarter the play cursor leaves; the movie's decoder thread
// then refills it from the decoded sound. Where the decoder could not keep up the
// quarter is padded with silence and that gap is left out of the clock, so the
// clock always tells how much of the movie's sound has been heard.
//
// Refill runs on one thread (the decoder's); the rest on the user-interface
// thread; the mixer's notifications only set flags.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/AudioDevice.h"

class CMovieSound {
public:
    static constexpr int kQuarters = 4;
    static constexpr uint32_t kQuarterMs = 250;

    // Pulls up to `frames` stereo frames into `out`; answers how many came.
    using Source = std::function<uint32_t(uint32_t frames, std::vector<int16_t>* out)>;

    CMovieSound() = default;
    ~CMovieSound();
    CMovieSound(const CMovieSound&) = delete;
    CMovieSound& operator=(const CMovieSound&) = delete;

    // `wake` is called (from the mixing thread, must not block) when a quarter
    // became free. False when the device refuses the buffer.
    bool Create(plat::AudioDevice& device, uint32_t rate, std::function<void()> wake);
    uint32_t Rate() const { return rate_; }

    // Fills every free quarter; answers whether one was filled. Once `ended`
    // says the source is over the quarters are silence.
    bool Refill(const Source& source, const std::function<bool()>& ended);
    bool RefillPending() const;

    void Start();
    void Pause();
    void Resume();
    void Stop();
    void SetVolume(int32_t volume);
    int32_t GetVolume() const;

    // Stereo frames of the movie's sound heard so far (gaps left out), moving
    // smoothly between the device's mixes (AudioBuffer::GetPlayedFramesAt).
    uint64_t HeardFrames() const;
    // The whole sound has been heard: the source is over and the cursor passed it.
    bool Finished() const;

private:
    struct Shared;  // the quarter flags, shared with the mixer's notifications
    struct Gap {
        uint64_t at;      // position in the written stream, in frames
        uint64_t frames;  // silence written there for want of sound
    };

    std::shared_ptr<plat::AudioBuffer> buffer_;
    std::shared_ptr<Shared> shared_;
    uint32_t rate_ = 0;
    uint32_t quarterFrames_ = 0;
    int nextQuarter_ = 0;      // the quarter the next refill writes
    uint64_t written_ = 0;     // frames written into the stream, silence included
    mutable std::mutex lock_;  // guards what follows: read by the clock, written by Refill
    uint64_t dataEnd_ = 0;     // where the sound ends in the written stream (once ended)
    bool ended_ = false;
    std::vector<Gap> gaps_;
    std::vector<int16_t> scratch_;
};
