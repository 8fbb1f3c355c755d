#include "sound/CDAudio.h"

#include <algorithm>

#include "platform/Window.h"
#include "platform/audio/AudioDevice.h"
#include "sound/BgmStream.h"
#include "sound/DSoundMgr.h"
#include "sound/MixerControl.h"

namespace {

// The voice's buffer: two seconds, so the end of a track is heard within half a
// second of its last sample.
constexpr uint32_t kVoiceBufferMs = 2000;
constexpr uint32_t kCdRate = 44100;

}  // namespace

CCDAudio::CCDAudio(plat::Window* notifyWnd, int driveIndex, int firstTrack, int lastTrack)
    : notifyWnd_(notifyWnd), driveIndex_(driveIndex), firstTrack_(firstTrack), lastTrack_(lastTrack) {}

CCDAudio::~CCDAudio() {
    if (sound_) sound_->RemoveDeviceClient(this);
    voice_.reset();
}

void CCDAudio::Attach(CMixerVolume* mixer, CDSoundMgr* sound) {
    mixer_ = mixer;
    if (sound == sound_) return;
    if (sound_) sound_->RemoveDeviceClient(this);
    OnDeviceClosing();
    sound_ = sound;
    if (sound_) sound_->AddDeviceClient(this);
}

// ---------------------------------------------------------------- the voice

void CCDAudio::OnDeviceOpened(plat::AudioDevice& device) {
    device_ = &device;
    voice_.reset();
    // An open disc gets its voice on the new output at once. A play that was going
    // on carries on where it was; a paused one waits for its resume.
    if (!disc_) return;
    if (!MakeVoice() || (playing_ && !StartFrames(heldFrame_, spanEnd_))) CloseDevice();
}

bool CCDAudio::MakeVoice() {
    if (voice_) return true;
    if (!device_) return false;
    voice_ = std::make_unique<CBgmStream>();
    auto open = [this](BgmPartRequest*, BgmPartRequest* loop) {
        loop->source = pending_;
        return pending_ ? plat::TRUE : plat::FALSE;
    };
    if (!voice_->Create(device_, kCdRate, 2, 16, open, nullptr, 1, kVoiceBufferMs)) {
        voice_.reset();
        return false;
    }
    voice_->SetLine(plat::MixerLines::kCompactDisc);
    return true;
}

void CCDAudio::OnDeviceClosing() {
    device_ = nullptr;
    if (!voice_) return;
    heldFrame_ = CurrentFrame();
    voiceHasPiece_ = false;
    voice_.reset();
}

bool CCDAudio::StartTmsf(uint32_t from, uint32_t to) {
    std::unique_ptr<cdda::CTrackDecoder> decoder = disc_ ? disc_->OpenTrack(track_) : nullptr;
    if (!decoder) return false;
    const uint32_t rate = decoder->Format().nSamplesPerSec;
    return StartSpan(std::move(decoder), TmsfToFrame(from, rate), TmsfToFrame(to, rate));
}

bool CCDAudio::StartFrames(uint64_t from, uint64_t to) {
    std::unique_ptr<cdda::CTrackDecoder> decoder = disc_ ? disc_->OpenTrack(track_) : nullptr;
    return decoder && StartSpan(std::move(decoder), from, to);
}

bool CCDAudio::StartSpan(std::unique_ptr<cdda::CTrackDecoder> decoder, uint64_t from, uint64_t to) {
    if (!voice_) return false;
    auto span = std::make_shared<cdda::CTrackSpan>(std::move(decoder), from, to);
    voice_->Stop(0);
    voiceHasPiece_ = false;
    pending_ = span;
    const bool opened = voice_->Open(nullptr, "CD") != 0;
    pending_.reset();
    if (!opened) return false;
    const uint32_t serial = ++spanSerial_;
    const uint32_t device = deviceId_;
    plat::Window* wnd = notifyWnd_;
    voice_->SetEndNotice([this, serial, device, wnd] {
        endedSerial_.store(serial);
        if (wnd) wnd->PostMessage(plat::MM_MCINOTIFY, kNotifySuccessful, static_cast<plat::LPARAM>(device));
    });
    voice_->Play(0, 0);
    span_ = span;
    spanStart_ = span->From();
    spanEnd_ = to;
    heldFrame_ = spanStart_;
    voiceHasPiece_ = true;
    return true;
}

uint64_t CCDAudio::CurrentFrame() const {
    if (!voice_ || !voiceHasPiece_ || !span_) return heldFrame_;
    return std::min(spanStart_ + voice_->GetPlayedFrames(), std::max(spanEnd_, spanStart_));
}

uint64_t CCDAudio::TmsfToFrame(uint32_t tmsf, uint32_t rate) {
    const uint64_t m = (tmsf >> 8) & 0xFF, s = (tmsf >> 16) & 0xFF, f = (tmsf >> 24) & 0xFF;
    return ((m * 60 + s) * cdda::kFramesPerSecond + f) * rate / cdda::kFramesPerSecond;
}

uint32_t CCDAudio::PackTmsf(int track, uint32_t m, uint32_t s, uint32_t f) {
    return (static_cast<uint32_t>(track) & 0xFF) | (std::min(m, 255u) << 8) | ((s & 0xFF) << 16) |
           ((f & 0xFF) << 24);
}

uint32_t CCDAudio::PackMsf(uint32_t m, uint32_t s, uint32_t f) {
    return std::min(m, 255u) | ((s & 0xFF) << 8) | ((f & 0xFF) << 16);
}

cdda::SourceKind CCDAudio::GetSourceKind() const { return disc_ ? disc_->Kind() : cdda::SourceKind::kNone; }

// ---------------------------------------------------------------- device

bool CCDAudio::Open() {
    // Without an output there is no CD-audio device.
    if (!device_) return false;
    // The drives are listed when a play first looks for a disc, not at start-up.
    if (!drivesListed_) {
        search_.drives = cdda::SystemDrives(driveIndex_);
        drivesListed_ = true;
    }
    disc_ = cdda::OpenFirstDisc(search_);
    if (!disc_) return false;
    // The voice comes with the first disc: a game that plays none keeps no buffers
    // and no threads for one.
    if (!MakeVoice()) {
        disc_.reset();
        return false;
    }
    deviceId_ = nextDeviceId_++;
    if (nextDeviceId_ == 0) nextDeviceId_ = 1;
    return true;
}

void CCDAudio::CloseDevice() {
    if (voice_) voice_->Stop(0);
    voiceHasPiece_ = false;
    span_.reset();
    disc_.reset();
    deviceId_ = 0;
    playing_ = 0;
}

void CCDAudio::SetTrack(int track, uint8_t loop) {
    track_ = track;
    loop_ = loop;
}

void CCDAudio::SetTrackRange(int first, int last) {
    firstTrack_ = first;
    lastTrack_ = last;
}

plat::BOOL CCDAudio::GetPlayRange(uint32_t* from, uint32_t* to, int track) {
    *from = *to = 0;
    const cdda::TrackInfo* info = disc_ ? disc_->Find(track) : nullptr;
    if (!info) return plat::FALSE;
    uint32_t m = info->length / cdda::kFramesPerSecond / 60;
    uint32_t s = info->length / cdda::kFramesPerSecond % 60;
    const uint32_t f = info->length % cdda::kFramesPerSecond;
    // The last two seconds are not played.
    if (s >= 2) {
        s -= 2;
    } else if (m > 0) {
        m -= 1;
        s += 58;
    }
    *from = PackTmsf(track, 0, 0, 0);
    *to = PackTmsf(track, m, s, f);
    return plat::TRUE;
}

void CCDAudio::Play() {
    if (track_ <= 0) return;
    // A paused device is closed as well: it must not come back on the next resume.
    if (playing_ || disc_) Close();
    if (!Open()) return;
    uint32_t from = 0, to = 0;
    if (!GetPlayRange(&from, &to, track_) || !StartTmsf(from, to)) {
        CloseDevice();
        track_ = 0;
        return;
    }
    paused_ = 0;
    playing_ = 1;
    fade_.fadeOut = 0;
    fade_.finished = 0;
    fade_.started = 0;
    fade_.lastLevel = 0;
    playStart_ = spanStart_;
}

void CCDAudio::StopIfPlaying() {
    if (playing_) Close();
}

void CCDAudio::Close() {
    if (!playing_ && !disc_) return;
    // No pause after a fade that ran to its end: the voice is silent the moment
    // it stops, and the window that closes the player must not stand still.
    CloseDevice();
    paused_ = 0;
    fade_ = Fade{};
    fade_.lastLevel = 0;
    playStart_ = 0;
}

void CCDAudio::Pause(uint8_t pause) {
    if (track_ <= 0) return;
    if (pause != 0) {
        playing_ = 0;
        paused_ = 1;
        if (voice_ && voiceHasPiece_) voice_->Pause(true);
        return;
    }
    // A closed device has nothing to resume.
    if (!disc_ || !span_ || !MakeVoice()) {
        CloseDevice();
        paused_ = 0;
        return;
    }
    // A resume plays on to the start of the next track, or from the last track
    // of the range to the end of the disc; a play that has gone on into a later
    // track starts the player's own track again.
    const uint64_t end = track_ == lastTrack_ ? span_->DiscFrames() : span_->TrackFrames();
    const uint64_t frame = CurrentFrame();
    bool ok = true;
    if (frame > span_->TrackFrames()) {
        ok = StartFrames(0, end);
    } else if (voiceHasPiece_) {
        span_->SetEnd(end);
        spanEnd_ = end;
        voice_->Pause(false);
    } else {
        ok = StartFrames(heldFrame_, end);
    }
    if (!ok) {
        CloseDevice();
        return;
    }
    playing_ = 1;
    paused_ = 0;
    // A piece that ended just before the pause had its notice ignored while
    // nothing played: it is told again, or the track would never end or loop.
    if (voiceHasPiece_ && endedSerial_.load() == spanSerial_ && notifyWnd_)
        notifyWnd_->PostMessage(plat::MM_MCINOTIFY, kNotifySuccessful, static_cast<plat::LPARAM>(deviceId_));
}

void CCDAudio::OnPlayComplete() {
    if (track_ <= 0 || !playing_) return;
    // Only the end of the piece now playing counts.
    if (spanSerial_ == 0 || endedSerial_.exchange(0) != spanSerial_) return;
    uint32_t from = 0, to = 0;
    if (loop_ && GetPlayRange(&from, &to, track_)) {
        if (StartTmsf(from, to))
            playStart_ = spanStart_;
        else
            CloseDevice();
        return;
    }
    Close();
}

plat::BOOL CCDAudio::GetPosition(uint8_t format, uint32_t* ms, uint32_t* b0, uint32_t* b1, uint32_t* b2,
                                 uint32_t* b3) {
    for (uint32_t* p : {ms, b0, b1, b2, b3})
        if (p) *p = 0;
    if (!playing_ || !disc_ || !span_ || format > 2) return plat::FALSE;
    const cdda::TrackInfo* info = disc_->Find(track_);
    const uint32_t rate = span_->Rate();
    if (!info || rate == 0) return plat::FALSE;
    const uint64_t frame = CurrentFrame();
    uint32_t packed = 0;
    if (format == 0) {
        if (ms) *ms = static_cast<uint32_t>((frame - std::min(frame, playStart_)) * 1000 / rate);
        return plat::TRUE;
    }
    // The play may have gone on into the tracks after the player's own.
    const uint64_t onDisc = info->start + frame * cdda::kFramesPerSecond / rate;
    const cdda::TrackInfo* in = info;
    for (const cdda::TrackInfo& t : disc_->Tracks())
        if (t.start <= onDisc && onDisc < uint64_t{t.start} + t.length) in = &t;
    const uint64_t at = format == 1 ? onDisc : onDisc - std::min<uint64_t>(onDisc, in->start);
    const uint32_t m = static_cast<uint32_t>(at / cdda::kFramesPerSecond / 60);
    const uint32_t s = static_cast<uint32_t>(at / cdda::kFramesPerSecond % 60);
    const uint32_t f = static_cast<uint32_t>(at % cdda::kFramesPerSecond);
    packed = format == 1 ? PackMsf(m, s, f) : PackTmsf(in->number, m, s, f);
    uint32_t* bytes[4] = {b0, b1, b2, b3};
    for (int i = 0; i < 4; ++i)
        if (bytes[i]) *bytes[i] = (packed >> (8 * i)) & 0xFF;
    return plat::TRUE;
}

bool CCDAudio::GetPositionMs(uint32_t* ms) {
    return GetPosition(0, ms, nullptr, nullptr, nullptr, nullptr) != 0;
}

// ---------------------------------------------------------------- fades

// The level a fade starts from is the one last asked of the CD line: the line's
// value already carries the music percentage, which SetLevel applies again.
uint8_t CCDAudio::FadeOut(uint32_t ms) {
    if (!playing_) return 0;
    if (!mixer_ || !mixer_->HasLine(kMixerCdLine)) {
        Close();
        return 1;
    }
    StartFade(ms, true);
    return 1;
}

uint8_t CCDAudio::FadeIn(uint32_t ms) {
    if (playing_) return 0;
    if (mixer_ && mixer_->HasLine(kMixerCdLine)) StartFade(ms, false);
    return 1;
}

void CCDAudio::StartFade(uint32_t ms, bool out) {
    fade_.startLevel = mixer_->CdLevel();
    fade_.startTime = 0;
    fade_.length = ms;
    fade_.running = 1;
    fade_.fadeOut = out ? 1 : 0;
    fade_.fadeIn = out ? 0 : 1;
    fade_.finished = 0;
    fade_.started = 0;
    fade_.lastLevel = -1;
}

void CCDAudio::FadeTick(uint32_t now) {
    if (!fade_.running) return;
    if (fade_.finished) {
        if (fade_.fadeOut) {
            if (notifyWnd_) notifyWnd_->PostMessage(kFadeDoneMessage, 0, 0);
        } else if (fade_.fadeIn && mixer_) {
            mixer_->SetLevel(kMixerCdLine, static_cast<uint8_t>(fade_.startLevel));
        }
        fade_.running = fade_.fadeOut = fade_.fadeIn = 0;
        return;
    }
    if (!fade_.started) {
        fade_.started = 1;
        fade_.startTime = now;
    }
    uint32_t elapsed = now - fade_.startTime;
    if (elapsed >= fade_.length) {
        elapsed = fade_.length;
        fade_.finished = 1;
    }
    const int64_t length = fade_.length, start = fade_.startLevel;
    int64_t level = 0;
    if (fade_.fadeOut) {
        level = length == 0 ? 0 : (length - elapsed) * start / length;
        level = std::clamp<int64_t>(level, 0, 255);
    } else {
        level = length == 0 ? 0 : start * elapsed / length;
        level = std::clamp<int64_t>(level, 0, std::max<int64_t>(start, 0));
    }
    if (level != fade_.lastLevel) {
        fade_.lastLevel = static_cast<int32_t>(level);
        if (mixer_) mixer_->SetLevel(kMixerCdLine, static_cast<uint8_t>(level));
    }
}
