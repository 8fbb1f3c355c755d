/*
 * Plays one movie in a window, with pictures and sound decoded on a thread of their own. Open
 * finds the file and makes a Playback; Play fills the first sound and picture and then starts the
 * thread, which keeps the sound filled and a short queue of pictures ready. Tick takes the
 * pictures that are due from that queue, asks for a repaint and queues events, which ProcessEvents
 * hands out; Paint copies the current picture. The queue, clock and flags are shared under m_,
 * while `shown` belongs to the user-interface thread. Time follows the sound until it ends, then
 * the wall clock.
 */
#include "sound/MoviePlayer.h"

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/TextCodec.h"
#include "platform/audio/AudioDevice.h"
#include "sound/MovieDecoder.h"
#include "sound/MovieSound.h"
#include "sound/VolumeTable.h"

namespace {

// Pictures kept converted ahead of the one shown.
constexpr size_t kFramesAhead = 3;
// The longest path the game ever hands over (MAX_PATH less its terminator).
constexpr size_t kMaxPath = 259;
// The decoder thread looks at the clock at least this often while it waits.
constexpr uint32_t kLongestWaitMs = 100;

// Changes only ASCII letters. The bytes of longer UTF-8 characters are all above 0x7F, so they
// pass through untouched.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// The file a CP932 movie path names: the folder as written (backslashes become
// slashes), the last part matched without regard to case. Empty when there is
// no such file or the last part is no plain file name.
std::string ResolveMoviePath(const char* path) {
    if (path == nullptr) return {};
    const size_t length = std::strlen(path);
    if (length == 0 || length > kMaxPath) return {};
    // Converted before it is split: a CP932 trail byte may be a backslash.
    std::string utf8 = plat::Cp932ToUtf8(std::string_view(path, length));
    std::replace(utf8.begin(), utf8.end(), '\\', '/');
    const size_t slash = utf8.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : utf8.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? utf8 : utf8.substr(slash + 1);
    // A colon is refused too, so a drive-relative name such as "c:intro.avi" finds nothing.
    if (name.empty() || name == "." || name == ".." || name.find(':') != std::string::npos) return {};
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return {};
    const std::string wanted = Lower(name);
    std::vector<std::string> matches;
    while (const dirent* entry = readdir(dir)) {
        // The name is copied because the entry may be overwritten by the next readdir.
        if (Lower(entry->d_name) == wanted) matches.push_back(entry->d_name);
    }
    closedir(dir);
    if (matches.empty()) return {};
    // The exact spelling first, else the first in order, so the choice never
    // depends on the order of the folder listing.
    std::sort(matches.begin(), matches.end());
    const auto exact = std::find(matches.begin(), matches.end(), name);
    const std::string& chosen = exact != matches.end() ? *exact : matches.front();
    // The "." used to list the current folder is not put in front of the result.
    return (slash == std::string::npos ? std::string() : folder) + chosen;
}

}  // namespace

// ---------------------------------------------------------------------------
// One opened movie: the decoder, the sound, the decoder thread and the clock.

class CMoviePlayer::Playback {
public:
    // The native size is taken now: the decoder is the decoder thread's once it runs.
    explicit Playback(std::unique_ptr<CMovieDecoder> decoder)
        : decoder_(std::move(decoder)), nativeWidth_(decoder_->Width()), nativeHeight_(decoder_->Height()) {}
    // The thread must be joined before the members go: destroying a joinable std::thread ends the
    // program.
    ~Playback() { Halt(); }

    int NativeWidth() const { return nativeWidth_; }
    int NativeHeight() const { return nativeHeight_; }
    int32_t SoundVolume() const { return sound_ ? sound_->GetVolume() : plat::kVolumeMin; }
    void SetSoundVolume(int32_t volume) {
        if (sound_) sound_->SetVolume(volume);
    }

    // Fills the sound and the first picture, then starts the clock, the sound
    // and the thread. `owner` hears the decoder thread's wake-ups.
    void Start(plat::AudioDevice* device, int32_t volume, int width, int height, plat::Window* owner,
               uint32_t now) {
        // No lock is needed for these fields, since the decoder thread does not exist yet.
        owner_ = owner;
        width_ = width;
        height_ = height;
        if (device != nullptr && decoder_->HasAudio()) {
            sound_ = std::make_unique<CMovieSound>();
            // If the sound cannot be created the movie still plays, silently and on the wall
            // clock.
            if (!sound_->Create(*device, device->OutputRate(), [this] { cv_.notify_all(); })) sound_.reset();
        }
        if (sound_) {
            sound_->SetVolume(volume);
            // The buffer is filled before the sound starts, so that there is something to play
            // from the first moment.
            RefillSound();
        }
        if (decoder_->HasVideo())
            DecodeFrame();
        else
            videoDone_ = true;
        wallAt_ = 0;
        wallSince_ = now;
        if (sound_)
            sound_->Start();
        else
            soundOver_ = true;
        // Comes last: from here on decoding belongs to the new thread, and the calls to the
        // decoder above would otherwise run beside it.
        thread_ = std::thread([this] { Run(); });
    }

    void Halt() {
        {
            std::lock_guard<std::mutex> guard(m_);
            stop_ = true;
        }
        cv_.notify_all();
        // The thread is joined before the sound is stopped because it may still be refilling it. A
        // second Halt finds nothing to join.
        if (thread_.joinable()) thread_.join();
        if (sound_) sound_->Stop();
    }

    void Pause(uint32_t now) {
        std::lock_guard<std::mutex> guard(m_);
        if (paused_) return;
        // The sound's clock stops with the sound; the wall clock is held here.
        wallAt_ = WallLocked(now);
        paused_ = true;
        if (sound_) sound_->Pause();
    }

    void Resume(uint32_t now) {
        std::lock_guard<std::mutex> guard(m_);
        if (!paused_) return;
        paused_ = false;
        wallSince_ = now;
        // Sound that has already ended is not resumed; the wall clock is in charge by then.
        if (sound_ && !soundOver_) sound_->Resume();
    }

    // Applies to pictures decoded from now on; those already queued keep their old size.
    void SetTarget(int width, int height) {
        std::lock_guard<std::mutex> guard(m_);
        width_ = width;
        height_ = height;
    }

    // What Tick found.
    struct TickResult {
        bool newFrame = false;
        bool clockChanged = false;
        bool completed = false;
    };

    // Moves the clock on and takes out the pictures that are due, leaving the newest in `shown`.
    // While paused it changes nothing.
    TickResult Tick(uint32_t now, CMovieDecoder::Frame* shown) {
        TickResult r;
        std::lock_guard<std::mutex> guard(m_);
        if (paused_) return r;
        // The sound's clock holds while the sound plays; past its end the wall
        // clock goes on from where the sound stopped.
        if (!soundOver_ && sound_->Finished()) {
            // The sound's position must be read before soundOver_ is set, as it becomes the wall
            // clock's starting point and time goes on without a jump.
            wallAt_ = SoundClockLocked();
            wallSince_ = now;
            soundOver_ = true;
            sound_->Pause();
            r.clockChanged = true;
        }
        const int64_t clock = ClockLocked(now);
        // Late pictures are skipped: with pictures at 0, 40 and 80 and the clock at 85, all three
        // leave the queue and the one at 80 is shown.
        while (!frames_.empty() && frames_.front().startMs <= clock) {
            *shown = std::move(frames_.front());
            frames_.pop_front();
            r.newFrame = true;
        }
        // The queue has room again, so the decoder thread is woken to fill it.
        if (r.newFrame) cv_.notify_all();
        // The last picture keeps its full duration: an empty queue is not enough, the clock must
        // also reach videoEndMs_.
        if (videoDone_ && frames_.empty() && soundOver_ && clock >= videoEndMs_) {
            r.completed = true;
            // Completion replaces a clock change found in the same tick.
            r.clockChanged = false;
        }
        return r;
    }

    bool WaitIdle(uint32_t timeoutMs) {
        std::unique_lock<std::mutex> lock(m_);
        // idle_ alone would not do: Tick may have just made room in the queue while the thread is
        // still asleep, so pending work is checked as well. A timeout gives false.
        return idleCv_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [&] { return stop_ || (idle_ && !WorkLocked()); });
    }

private:
    bool WantFrameLocked() const { return !videoDone_ && frames_.size() < kFramesAhead; }
    bool WorkLocked() const { return WantFrameLocked() || (sound_ && sound_->RefillPending()); }

    int64_t SoundClockLocked() const {
        // With a rate of 44100, 66150 frames heard are 1500 ms, to which the time of the first
        // sample is added.
        return decoder_->AudioStartMs() + int64_t(sound_->HeardFrames() * 1000 / sound_->Rate());
    }
    int64_t WallLocked(uint32_t now) const {
        // The lower limit of 0 keeps a `now` from before wallSince_ from turning the clock back.
        return paused_ ? wallAt_ : wallAt_ + std::max<int32_t>(0, plat::TimeDiff(now, wallSince_));
    }
    int64_t ClockLocked(uint32_t now) const { return soundOver_ ? WallLocked(now) : SoundClockLocked(); }

    void RefillSound() {
        sound_->Refill(
            [this](uint32_t frames, std::vector<int16_t>* out) { return decoder_->ReadAudio(frames, out); },
            [this] { return decoder_->AudioEnded(); });
    }

    // Decodes one picture at the size wanted now; false when the pictures are over.
    bool DecodeFrame() {
        int width, height;
        {
            // DecodeFrame takes m_ itself, and the mutex is not recursive, so callers must not
            // hold it. It is free during NextFrame, which lets Tick and Paint go on while a
            // picture is decoded.
            std::lock_guard<std::mutex> guard(m_);
            width = width_;
            height = height_;
        }
        CMovieDecoder::Frame frame;
        const bool ok = decoder_->NextFrame(width, height, &frame);
        std::lock_guard<std::mutex> guard(m_);
        if (!ok) {
            videoDone_ = true;
            return false;
        }
        videoEndMs_ = std::max(videoEndMs_, frame.startMs + frame.durationMs);
        frames_.push_back(std::move(frame));
        return true;
    }

    void Run() {
        std::unique_lock<std::mutex> lock(m_);
        int64_t announced = -1;  // the picture time the owner was last woken for
        while (!stop_) {
            // Sound is looked after before pictures. Each piece of work runs unlocked and then
            // starts the loop again, so stop_ is seen between pieces.
            if (sound_ && sound_->RefillPending()) {
                lock.unlock();
                RefillSound();
                lock.lock();
                continue;
            }
            if (WantFrameLocked()) {
                lock.unlock();
                DecodeFrame();
                lock.lock();
                continue;
            }
            idle_ = true;
            idleCv_.notify_all();
            // With a real clock, wake the owner's loop when the next picture is due,
            // so it need not look for it on its own.
            uint32_t waitMs = kLongestWaitMs;
            const bool realClock = !plat::IsManualClockActive();
            int64_t due = -1;
            // A picture already announced is left out, otherwise the owner would get a message for
            // it on every round.
            if (realClock && !paused_ && !frames_.empty() && frames_.front().startMs != announced) {
                due = frames_.front().startMs;
                const int64_t left = due - ClockLocked(plat::NowMs());
                // A picture due in 40 ms gives a wait of 40, one already late gives 0, and one 5
                // seconds away gives 100, after which the loop looks again.
                waitMs = uint32_t(std::clamp<int64_t>(left, 0, kLongestWaitMs));
            }
            // The sound's callback notifies without taking m_, so a wake-up can fall just before
            // this wait; the time limit keeps that delay short.
            cv_.wait_for(lock, std::chrono::milliseconds(waitMs));
            idle_ = false;
            // Everything is checked again because the lock was released during the wait: Tick may
            // have taken the picture, or a pause or early wake-up may have come in between.
            if (due >= 0 && !stop_ && !paused_ && !frames_.empty() && frames_.front().startMs == due &&
                ClockLocked(plat::NowMs()) >= due) {
                announced = due;
                if (owner_) owner_->PostMessage(kEventMessage);
            }
        }
        // Releases a WaitIdle that is still waiting when the thread ends.
        idle_ = true;
        idleCv_.notify_all();
    }

    std::unique_ptr<CMovieDecoder> decoder_;
    const int nativeWidth_, nativeHeight_;
    std::unique_ptr<CMovieSound> sound_;
    plat::Window* owner_ = nullptr;
    std::thread thread_;
    std::mutex m_;
    std::condition_variable cv_;
    std::condition_variable idleCv_;
    std::deque<CMovieDecoder::Frame> frames_;
    int width_ = 0, height_ = 0;
    int64_t videoEndMs_ = 0;
    int64_t wallAt_ = 0;
    uint32_t wallSince_ = 0;
    bool videoDone_ = false;
    bool soundOver_ = false;
    bool paused_ = false;
    bool stop_ = false;
    bool idle_ = false;

public:
    CMovieDecoder::Frame shown;  // the picture on screen (user-interface thread)
};

// ---------------------------------------------------------------------------

CMoviePlayer::CMoviePlayer(plat::Window* owner, uint8_t flag)
    : owner_(owner), videoRect_{0, 0, plat::kScreenWidth, plat::kScreenHeight}, flag(flag) {}

// Nothing is repainted on the way out: the owner may be half gone.
CMoviePlayer::~CMoviePlayer() { Release(false); }

// The function is kept, not the device: Open and Play each ask it again, and a null answer means a
// movie without sound.
void CMoviePlayer::SetAudioDevice(std::function<plat::AudioDevice*()> device) { device_ = std::move(device); }

plat::BOOL CMoviePlayer::HasBackend() const { return CMovieDecoder::Available() ? plat::TRUE : plat::FALSE; }

void CMoviePlayer::Release(bool repaint) {
    if (releasing_) return;
    releasing_ = true;
    // Noted before the playback goes, since `shown` is part of it.
    const bool shown = playback_ && !playback_->shown.pixels.empty();
    // Joins the decoder thread, so this can wait for the picture being decoded.
    playback_.reset();
    events_.clear();
    completePosted_ = false;
    state_ = kNoGraph;
    releasing_ = false;
    // The picture beneath comes back where the movie was.
    if (shown && repaint) Invalidate();
}

plat::BOOL CMoviePlayer::Open(const char* path) {
    // The old movie goes first, so a failed Open leaves none open.
    Release();
    const std::string file = ResolveMoviePath(path);
    if (file.empty()) return plat::FALSE;
    plat::AudioDevice* device = device_ ? device_() : nullptr;
    std::unique_ptr<CMovieDecoder> decoder = CMovieDecoder::Open(file, device ? device->OutputRate() : 0);
    if (!decoder) return plat::FALSE;
    playback_ = std::make_unique<Playback>(std::move(decoder));
    state_ = kOpened;
    return plat::TRUE;
}

void CMoviePlayer::SetVideoPosition(int x, int y, int width, int height) {
    const plat::RECT before = DrawRect();
    videoRect_ = plat::RECT{x, y, x + width, y + height};
    OnDrawRectMoved(before);
}

void CMoviePlayer::SetVolume(uint8_t level) {
    volume_ = level;
    // Before Play there is no sound to set; Play passes volume_ on when it starts.
    if (playback_ && state_ != kOpened) playback_->SetSoundVolume(CVolumeTable::Values()[level]);
}

int32_t CMoviePlayer::GetSoundVolume() const {
    return playback_ ? playback_->SoundVolume() : plat::kVolumeMin;
}

int CMoviePlayer::NativeWidth() const { return playback_ ? playback_->NativeWidth() : 0; }
int CMoviePlayer::NativeHeight() const { return playback_ ? playback_->NativeHeight() : 0; }

plat::RECT CMoviePlayer::DrawRect() const {
    if (fullScreen_) return plat::RECT{0, 0, plat::kScreenWidth, plat::kScreenHeight};
    return videoRect_;
}

uint8_t CMoviePlayer::Play(plat::Window* owner, uint8_t centre) {
    const CVolumeTable table;
    if (state_ == kRunning) Stop();
    if (owner != nullptr) owner_ = owner;
    if (!playback_) return 0;
    // A paused movie goes on where it was, and `centre` has no effect.
    if (state_ == kPaused) return Resume() ? 1 : 0;
    if (centre) {
        const int w = NativeWidth(), h = NativeHeight();
        if (w > 0 && h > 0) {
            // On a 640 x 480 screen a 320 x 240 movie gets left 160 and top 120.
            const int left = (plat::kScreenWidth - w) / 2, top = (plat::kScreenHeight - h) / 2;
            videoRect_ = plat::RECT{left, top, left + w, top + h};
        } else {
            videoRect_ = plat::RECT{};
        }
    }
    const plat::RECT target = DrawRect();
    plat::AudioDevice* device = device_ ? device_() : nullptr;
    // An empty rectangle still asks for a 1 x 1 picture, as the decoder needs sides of at least 1;
    // Paint draws nothing for it.
    playback_->Start(device, table.Get(volume_), std::max(1, target.Width()), std::max(1, target.Height()),
                     owner_, plat::NowMs());
    state_ = kRunning;
    return 1;
}

plat::BOOL CMoviePlayer::Pause() {
    if (state_ != kRunning || !playback_) return plat::FALSE;
    playback_->Pause(plat::NowMs());
    state_ = kPaused;
    return plat::TRUE;
}

plat::BOOL CMoviePlayer::Resume() {
    if (state_ != kPaused || !playback_) return plat::FALSE;
    playback_->Resume(plat::NowMs());
    state_ = kRunning;
    return plat::TRUE;
}

plat::BOOL CMoviePlayer::Stop(int) {
    // A Stop made from within a Stop answers TRUE without releasing twice.
    if (stopping_) return plat::TRUE;
    if (state_ != kRunning && state_ != kPaused) return plat::FALSE;
    stopping_ = true;
    Release();
    // Release has set kNoGraph, so this must follow it. The playback is gone despite the state,
    // and Play answers 0 until the next Open.
    state_ = kOpened;
    stopping_ = false;
    return plat::TRUE;
}

int8_t CMoviePlayer::ProcessEvents() {
    int8_t seen = kNoEvent;
    while (!events_.empty()) {
        const int8_t event = events_.front();
        events_.pop_front();
        // Completion is returned at once and later events stay queued. Otherwise the queue is
        // emptied, and several clock changes count as one.
        if (event == kCompleted) return kCompleted;
        if (event == kClockChanged) seen = kClockChanged;
    }
    return seen;
}

void CMoviePlayer::PostEvent(int8_t event) {
    // Queued before the message is posted, so the owner finds the event when it answers.
    events_.push_back(event);
    if (owner_) owner_->PostMessage(kEventMessage);
}

void CMoviePlayer::SetFullScreen(uint8_t on) {
    const plat::RECT before = DrawRect();
    fullScreen_ = on ? 1 : 0;
    OnDrawRectMoved(before);
}

// `before` has to be taken by the caller ahead of the change. Both places are repainted, the old
// one to uncover what lay beneath and the new one to draw the movie.
void CMoviePlayer::OnDrawRectMoved(const plat::RECT& before) {
    if (playback_ && (state_ == kRunning || state_ == kPaused)) {
        const plat::RECT after = DrawRect();
        playback_->SetTarget(std::max(1, after.Width()), std::max(1, after.Height()));
        if (owner_) {
            owner_->InvalidateAndUpdate(&before);
            owner_->InvalidateAndUpdate(&after);
        }
    }
}

void CMoviePlayer::Invalidate() const {
    if (owner_ == nullptr) return;
    const plat::RECT r = DrawRect();
    owner_->InvalidateAndUpdate(&r);
}

// `now` must come from the same clock as plat::NowMs, which Play, Pause and Resume use to set the
// playback's times.
void CMoviePlayer::Tick(uint32_t now) {
    if (state_ != kRunning || !playback_) return;
    const Playback::TickResult r = playback_->Tick(now, &playback_->shown);
    if (r.newFrame) Invalidate();
    if (r.clockChanged) PostEvent(kClockChanged);
    // The playback reports completion on every tick after the end; the flag lets it through once
    // per opened movie.
    if (r.completed && !completePosted_) {
        completePosted_ = true;
        PostEvent(kCompleted);
    }
}

void CMoviePlayer::Paint(const plat::WindowImage& image, const plat::RECT& update) const {
    if (!playback_ || (state_ != kRunning && state_ != kPaused) || image.pixels == nullptr) return;
    const CMovieDecoder::Frame& f = playback_->shown;
    if (f.pixels.empty()) return;
    const plat::RECT at = DrawRect();
    if (at.IsEmpty()) return;
    // The picture is drawn unscaled and clipped to its own size, the movie's place, the update
    // area and the image. One decoded before a resize is therefore cut off or leaves part of the
    // place uncovered.
    const int left = std::max({at.left, update.left, 0});
    const int top = std::max({at.top, update.top, 0});
    const int right = std::min({at.left + f.width, at.right, update.right, image.width});
    const int bottom = std::min({at.top + f.height, at.bottom, update.bottom, image.height});
    if (right <= left || bottom <= top) return;
    for (int y = top; y < bottom; ++y) {
        // For a picture 320 wide at (160, 120) and an update starting at (200, 150), copying
        // begins at pixel 30 * 320 + 40 = 9640.
        const uint32_t* src = f.pixels.data() + size_t(y - at.top) * size_t(f.width) + size_t(left - at.left);
        std::memcpy(image.pixels + size_t(y) * size_t(image.stride) + size_t(left), src,
                    size_t(right - left) * sizeof(uint32_t));
    }
}

// With no movie running or paused there is nothing to wait for, which counts as success.
bool CMoviePlayer::WaitForDecoder(uint32_t timeoutMs) {
    if (!playback_ || (state_ != kRunning && state_ != kPaused)) return true;
    return playback_->WaitIdle(timeoutMs);
}
