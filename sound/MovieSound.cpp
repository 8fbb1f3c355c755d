/*
 * Feeds a movie's sound into a looping buffer of four quarters and turns the device's count of
 * played frames into a clock of sound heard. A mixer notification marks a quarter free and calls
 * the wake function; Refill then takes free quarters in ring order, writes them, and records where
 * silence stood in for sound and where the sound ended. HeardFrames and Finished measure the
 * played count against those records. One mutex in Shared covers the flags and the wake function,
 * while lock_ covers the records.
 */
#include "sound/MovieSound.h"

#include <algorithm>

#include "platform/Clock.h"
#include "platform/audio/WaveFormat.h"

// The notification holds this only weakly, so one that arrives after the object is gone does
// nothing. All quarters start free, so the first Refill can fill the whole ring.
struct CMovieSound::Shared {
    std::mutex m;
    bool free[kQuarters] = {true, true, true, true};
    uint32_t epoch = 0;
    std::function<void()> wake;
};

CMovieSound::~CMovieSound() { Stop(); }

bool CMovieSound::Create(plat::AudioDevice& device, uint32_t rate, std::function<void()> wake) {
    rate_ = rate;
    // At 44100 Hz this is 11025 frames, or 44100 bytes a quarter; the minimum of 1 keeps a tiny
    // rate from giving empty quarters.
    quarterFrames_ = std::max<uint32_t>(1, rate * kQuarterMs / 1000);
    plat::WAVEFORMATEX format{};
    format.wFormatTag = plat::WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = rate * 4;
    const uint32_t quarterBytes = quarterFrames_ * 4;
    buffer_ = device.CreateStreamBuffer(format, quarterBytes * kQuarters, false);
    if (!buffer_) return false;
    buffer_->SetCurrentPosition(0);
    shared_ = std::make_shared<Shared>();
    shared_->wake = std::move(wake);
    shared_->epoch = buffer_->GetPositionEpoch();
    std::vector<uint32_t> marks;
    // On the last frame of each quarter: the mixer reports a mark once its cursor
    // has gone past it, so the whole quarter has been played. (A mark on a
    // quarter's first frame would be met by the very first mix.)
    for (int q = 0; q < kQuarters; ++q) marks.push_back(uint32_t(q + 1) * quarterBytes - 4);
    std::weak_ptr<Shared> weak = shared_;
    return buffer_->SetNotifications(marks, [weak](int index, uint32_t epoch) {
        std::shared_ptr<Shared> s = weak.lock();
        if (!s) return;
        // Woken under the lock, so that once Stop has cleared `wake` no call
        // of it is still running.
        std::lock_guard<std::mutex> guard(s->m);
        if (epoch != s->epoch) return;
        s->free[index] = true;
        if (s->wake) s->wake();
    });
}

bool CMovieSound::RefillPending() const {
    // Only the next quarter in ring order counts, since Refill stops at the first one that is not
    // free.
    if (!shared_) return false;
    std::lock_guard<std::mutex> guard(shared_->m);
    return shared_->free[nextQuarter_];
}

bool CMovieSound::Refill(const Source& source, const std::function<bool()>& ended) {
    if (!buffer_) return false;
    bool filled = false;
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(shared_->m);
            if (!shared_->free[nextQuarter_]) break;
            // Cleared before the writing, so a mark passed meanwhile sets it again and is not
            // lost.
            shared_->free[nextQuarter_] = false;
        }
        bool over;
        {
            std::lock_guard<std::mutex> guard(lock_);
            over = ended_;
        }
        scratch_.clear();
        uint32_t got = 0;
        if (!over) {
            // Neither mutex is held here, so slow decoding holds up neither the mixer nor the
            // clock.
            got = std::min(source(quarterFrames_, &scratch_), quarterFrames_);
            scratch_.resize(size_t(got) * 2);
        }
        const uint32_t missing = quarterFrames_ - got;
        scratch_.resize(size_t(quarterFrames_) * 2, 0);
        buffer_->Write(uint32_t(nextQuarter_) * quarterFrames_ * 4, scratch_.data(), quarterFrames_ * 4);
        {
            std::lock_guard<std::mutex> guard(lock_);
            // Asked after the pull, to tell the last short quarter from a late decoder. With 22050
            // frames written and 4000 of 11025 delivered, the end is 26050; otherwise a gap of
            // 7025 starts there.
            if (!ended_ && ended()) {
                // The sound ends inside this quarter; the rest of it is silence.
                ended_ = true;
                dataEnd_ = written_ + got;
            } else if (!ended_ && missing > 0) {
                // A gap runs to its quarter's end, so it grows only when the next quarter delivers
                // nothing.
                if (!gaps_.empty() && gaps_.back().at + gaps_.back().frames == written_ + got)
                    gaps_.back().frames += missing;
                else
                    gaps_.push_back({written_ + got, missing});
            }
            written_ += quarterFrames_;
        }
        nextQuarter_ = (nextQuarter_ + 1) % kQuarters;
        filled = true;
    }
    return filled;
}

void CMovieSound::Start() {
    if (buffer_) buffer_->Play(true);
}

void CMovieSound::Pause() {
    if (buffer_) buffer_->Stop();
}

void CMovieSound::Resume() {
    if (buffer_ && !Finished()) buffer_->Play(true);
}

void CMovieSound::Stop() {
    if (!buffer_) return;
    buffer_->Stop();
    buffer_->SetNotifications({}, nullptr);
    // Waits for a running wake call, so the caller must not hold a lock that the wake function
    // needs.
    std::lock_guard<std::mutex> guard(shared_->m);
    shared_->wake = nullptr;
}

void CMovieSound::SetVolume(int32_t volume) {
    if (buffer_) buffer_->SetVolume(volume);
}

int32_t CMovieSound::GetVolume() const { return buffer_ ? buffer_->GetVolume() : plat::kVolumeMin; }

uint64_t CMovieSound::HeardFrames() const {
    if (!buffer_) return 0;
    // Counted smoothly between the device's mixes: the pictures follow this clock.
    const uint64_t played = buffer_->GetPlayedFramesAt(plat::NowMs());
    std::lock_guard<std::mutex> guard(lock_);
    uint64_t heard = played;
    for (const Gap& g : gaps_) {
        if (g.at >= played) break;
        // With a gap of 7025 at 26050, 30000 played gives 26050 heard: the clock stands still
        // inside a gap.
        heard -= std::min(g.frames, played - g.at);
    }
    if (ended_) {
        uint64_t data = dataEnd_;
        // No gap is recorded after the end, so this cannot go below zero; the cap keeps trailing
        // silence out of the clock.
        for (const Gap& g : gaps_) data -= g.frames;
        heard = std::min(heard, data);
    }
    return heard;
}

bool CMovieSound::Finished() const {
    if (!buffer_) return true;
    const uint64_t played = buffer_->GetPlayedFrames();
    std::lock_guard<std::mutex> guard(lock_);
    // Both numbers count gaps as well, so nothing is subtracted here.
    return ended_ && played >= dataEnd_;
}
