/*
 * Plays sounds on numbered channels of one audio device and handles their volume, fades and mutes.
 * The music channel is passed on to a CBgmStream, while the other channels own a ring of buffers
 * filled by LoadWave or CreateChannelBuffers. Init must have opened the device before a load can
 * succeed, and UpdateFades has to be called regularly, as it steps the fades. After a return to
 * the foreground one channel can be held: its commands are queued, queries answer as if some had
 * run already, and ReleaseHold carries them out in order.
 */
#include "sound/DSoundMgr.h"

#include <algorithm>
#include <cstring>

#include "io/File.h"
#include "platform/Clock.h"
#include "platform/audio/Codec.h"
#include "sound/BgmStream.h"
#include "sound/SoundChannelListener.h"
#include "sound/SoundDeviceClient.h"
#include "sound/VolumeTable.h"

namespace {

// The result a machine without a sound driver reported; the start-up message
// shows its low 16 bits.
constexpr uint32_t kResultNoDriver = 0x88780078u;
// How long Play waits for a buffer to report that it plays.
constexpr int32_t kPlayWaitMs = 1000;
// The loops over "all" channels leave the keep-alive channel alone.
constexpr int kLastLoopedChannel = sound_channel::kKeepAlive - 1;
// The loops stop one short of the keep-alive channel, which skips that channel alone just as long
// as it is the last.
static_assert(sound_channel::kKeepAlive == sound_channel::kCount - 1);
// How long the voice and the music wait after the game came back to the foreground.
constexpr uint32_t kResumeVolumeDelayMs = 400;

// The mask keeps the table index within 0..255 whatever level is computed.
int32_t Table(int level) { return CVolumeTable::Values()[level & 0xFF]; }

bool IsEffectChannel(int channel) {
    return channel >= sound_channel::kFirstEffect &&
           channel < sound_channel::kFirstEffect + sound_channel::kEffectCount;
}

}  // namespace

CDSoundMgr::CDSoundMgr(const GameAppSettings& settings, CSoundChannelListener* listener)
    : settings(settings), listener(listener) {}

// Release comes first, so a client hears OnDeviceClosing before OnManagerGone.
CDSoundMgr::~CDSoundMgr() {
    Release();
    // The list is moved out so that a client calling RemoveDeviceClient from the notice does not
    // change the vector being walked.
    const std::vector<CSoundDeviceClient*> clients = std::move(deviceClients);
    deviceClients.clear();
    for (CSoundDeviceClient* client : clients) client->OnManagerGone();
}

// A client that joins while the device is open is told at once; one that joins earlier is told by
// Init.
void CDSoundMgr::AddDeviceClient(CSoundDeviceClient* client) {
    if (!client || std::find(deviceClients.begin(), deviceClients.end(), client) != deviceClients.end())
        return;
    deviceClients.push_back(client);
    if (device) client->OnDeviceOpened(*device);
}

void CDSoundMgr::SetEndNotice(std::function<void()> notice) {
    // Kept as well as passed on, because Init hands it to a device opened later.
    endNotice = std::move(notice);
    if (device) device->SetEndNotice(endNotice);
}

void CDSoundMgr::RemoveDeviceClient(CSoundDeviceClient* client) {
    deviceClients.erase(std::remove(deviceClients.begin(), deviceClients.end(), client), deviceClients.end());
}

// Returns 0 on success and 1 without a device or without the ADPCM codec; resultCode becomes
// nonzero for the missing device alone. A device already open at the wanted rate is kept, while
// the music stream is made anew in either case.
uint8_t CDSoundMgr::Init(uint32_t* resultCode, uint8_t newRateIndex) {
    // The stream and the device may be made anew: what a hold kept back goes first.
    ReleaseHold();
    uint8_t result = 0;
    uint32_t code = 0;
    const uint32_t rate = newRateIndex == 1 ? 44100 : 22050;
    if (device && device->OutputRate() != rate) Release();
    rateIndex = newRateIndex == 1 ? 1 : 0;
    bool opened = false;
    if (!device) {
        device = plat::AudioDevice::Open(rate);
        opened = device != nullptr;
        if (device) device->SetEndNotice(endNotice);
        if (!device) {
            result = 1;
            code = kResultNoDriver;
        }
    }
    if (!plat::HasImaAdpcmCodec()) result = 1;
    bgmStream.reset();
    if (device) {
        bgmStream = std::make_unique<CBgmStream>();
        // The pack is asked for when a piece opens: the owner hands it in after
        // the device is up.
        auto open = [this](BgmPartRequest* intro, BgmPartRequest* loop) {
            return OpenBgmFiles(musicPack, intro, loop);
        };
        if (!bgmStream->Create(device.get(), rate, 2, 16, open, CloseBgmFiles, 1)) bgmStream.reset();
    }
    // A kept device was announced when it was opened or when the client joined, so only a new one
    // is announced here.
    if (opened)
        for (CSoundDeviceClient* client : deviceClients) client->OnDeviceOpened(*device);
    if (resultCode) *resultCode = code;
    return result;
}

// The order matters: held actions run while the stream and the buffers still exist, sounds stop
// before their buffers go, and the clients hear of the closing while the device is still there.
void CDSoundMgr::Release() {
    ReleaseHold();
    StopAll(1);
    // StopAll leaves the keep-alive channel alone; this loop drops its buffers as well.
    for (Channel& ch : channels) ReleaseBuffers(ch);
    if (bgmStream) {
        bgmStream->Destroy();
        bgmStream.reset();
    }
    if (device)
        for (CSoundDeviceClient* client : deviceClients) client->OnDeviceClosing();
    device.reset();
}

// `ch` must be an element of channels, since its index is worked out from its address.
void CDSoundMgr::ReleaseBuffers(Channel& ch) {
    // Held buffers leave the channel now and stop when the hold lets go.
    StopBuffers(static_cast<int>(&ch - channels.data()));
    for (auto& b : ch.buffers) b.reset();
    ch.rotation = 0;
}

void CDSoundMgr::StopBuffers(int channel) {
    const auto& buffers = channels[channel].buffers;
    if (Holding(channel)) {
        // IsPlaying answers from this at once, though the buffers themselves stop when the hold
        // ends.
        hold.playing = 0;
        // The lambda holds copies of the shared pointers, so the buffers live until the stop even
        // if the channel is emptied or loaded anew meanwhile.
        Queue([buffers] {
            for (const auto& b : buffers)
                if (b) b->Stop();
        });
        return;
    }
    for (const auto& b : buffers)
        if (b) b->Stop();
}

// ---------------------------------------------------------------- the hold after a return

bool CDSoundMgr::Holding(int channel) {
    // The clock is read only while a hold runs.
    if (!IsHeld(channel)) return false;
    // An overdue hold is let go first, so its queued actions run before the caller's command and
    // the order is kept.
    ReleaseHoldIfDue(plat::NowMs());
    return IsHeld(channel);
}

void CDSoundMgr::Queue(std::function<void()> action, bool isVolume) {
    // Consecutive volumes collapse into the last one: 200, 180, 160 leaves 160. Another action
    // between them starts a new entry, so a volume does not move across a start or a stop.
    if (isVolume && hold.lastIsVolume)
        hold.actions.back() = std::move(action);
    else
        hold.actions.push_back(std::move(action));
    hold.lastIsVolume = isVolume;
}

void CDSoundMgr::StartHold(int channel) {
    // A second return while one channel is still held lets that one go first
    // (the player heard the two waits one after the other).
    if (hold.channel >= 0 && hold.channel != channel) ReleaseHold();
    // For the channel already held, a further call moves the deadline and keeps the queue: begun
    // at 10000 and again at 10100, the hold ends at 10500.
    hold.channel = channel;
    hold.until = plat::NowMs() + kResumeVolumeDelayMs;
}

void CDSoundMgr::ReleaseHoldIfDue(uint32_t now) {
    if (hold.channel >= 0 && plat::TimeDiff(now, hold.until) >= 0) ReleaseHold();
}

void CDSoundMgr::ReleaseHold() {
    if (hold.channel < 0) return;
    // The queue is taken out and the hold cleared before the actions run, so a call that comes
    // back into the manager finds no hold and acts directly.
    std::vector<std::function<void()>> actions = std::move(hold.actions);
    hold = Hold{};
    for (const auto& action : actions) action();
}

// Milliseconds until the hold is due: for a hold until 10400 it gives 250 at 10150 and 0 once
// overdue; UINT32_MAX means that nothing is held.
uint32_t CDSoundMgr::HoldWakeDelay(uint32_t now) const {
    if (hold.channel < 0) return UINT32_MAX;
    return static_cast<uint32_t>(std::max<int32_t>(0, plat::TimeDiff(hold.until, now)));
}

// ---------------------------------------------------------------- loading

plat::BOOL CDSoundMgr::ParseWave(CFile* file, uint32_t length, plat::WAVEFORMATEX* format,
                                 std::vector<uint8_t>* data, uint32_t* dataSize) {
    // Walks the chunks from the file's current position until both the format and the data have
    // been met, in either order. A false return can leave `format` or `data` already filled, so
    // the caller must not use them then.
    if (!file) return plat::FALSE;
    // What the file can still give bounds the walk as well.
    const int64_t available = file->GetLength() - file->GetPosition();
    uint8_t header[12];
    if (file->Read(header, 12) != 12) return plat::FALSE;
    if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0) return plat::FALSE;
    // The entry's length bounds the walk, and so does the RIFF size: a chunk
    // field never drives a read past either.
    uint32_t riffSize = 0;
    std::memcpy(&riffSize, header + 4, 4);
    // The RIFF size leaves out its own 8-byte header: a file of 144 bytes carries 136. The sum is
    // made in 64 bits so that a huge field cannot wrap.
    uint64_t limit = std::min<uint64_t>(length, uint64_t{riffSize} + 8);
    if (available >= 0) limit = std::min<uint64_t>(limit, static_cast<uint64_t>(available));
    uint64_t consumed = 12;
    bool haveFormat = false, haveData = false;
    while (consumed + 8 <= limit) {
        uint8_t chunk[8];
        if (file->Read(chunk, 8) != 8) return plat::FALSE;
        consumed += 8;
        uint32_t size = 0;
        std::memcpy(&size, chunk + 4, 4);
        // Chunks are padded to an even length: a size of 5 takes 6 bytes in the file, a size of 6
        // stays 6.
        const uint64_t padded = (uint64_t{size} + 1) & ~uint64_t{1};
        uint64_t skip = padded;
        if (std::memcmp(chunk, "fmt ", 4) == 0 && !haveFormat) {
            if (size < 14) return plat::FALSE;
            plat::WAVEFORMATEX f{};
            // A short format chunk leaves the remaining fields at the zeros set above; of a long
            // one the part beyond the structure is skipped.
            const uint32_t want = std::min<uint32_t>(size, sizeof(f));
            if (consumed + want > limit || file->Read(&f, want) != want) return plat::FALSE;
            *format = f;
            haveFormat = true;
            consumed += want;
            skip = padded - want;
        } else if (std::memcmp(chunk, "data", 4) == 0 && !haveData) {
            if (consumed + size > limit) return plat::FALSE;
            // With no vector, or one that already has content, the samples are passed over and
            // just their size is reported.
            if (data && data->empty()) {
                data->assign(size, 0);
                if (size > 0 && file->Read(data->data(), size) != size) return plat::FALSE;
                consumed += size;
                skip = padded - size;
            }
            if (dataSize) *dataSize = size;
            haveData = true;
        }
        if (haveFormat && haveData) return plat::TRUE;
        if (skip > 0) {
            if (consumed + skip > limit) break;
            if (file->Seek(static_cast<int64_t>(skip), CFile::current) < 0) return plat::FALSE;
            consumed += skip;
        }
    }
    return plat::FALSE;
}

bool CDSoundMgr::MakeBuffers(int channel, const plat::WAVEFORMATEX& format, const void* data, uint32_t size) {
    Channel& ch = channels[channel];
    ch.rotation = 0;
    auto first = device ? device->CreateBuffer(format, size) : nullptr;
    if (!first) return false;
    // The buffer enters the channel after its samples are written, so a failed write leaves the
    // slot as it was.
    if (first->Write(0, data, size) == 0) return false;
    ch.buffers[0] = first;
    // The further buffers let one sound overlap itself. A slot that stays empty does not fail the
    // load, since Play passes over it.
    for (int i = 1; i < kBuffersPerChannel; ++i) ch.buffers[i] = device->Duplicate(*first);
    return true;
}

// For the music channel the stream opens the piece by `name`, and `file` and `length` go unused;
// the other channels read a wave from `file`.
plat::BOOL CDSoundMgr::LoadWave(CFile* file, uint32_t length, int channel, const char* name) {
    if (!ValidChannel(channel)) return plat::FALSE;
    // Opening a piece answers at once, so it cannot wait behind a hold: the
    // held music goes on now.
    if (channel == kMusicChannel && IsHeld(channel)) ReleaseHold();
    // The old sound goes before the new one is read, so a failed load leaves the channel empty.
    FreeChannel(channel);
    if (channel == kMusicChannel) return bgmStream && bgmStream->Open(nullptr, name) == 1;
    plat::WAVEFORMATEX format{};
    std::vector<uint8_t> data;
    uint32_t dataSize = 0;
    if (!ParseWave(file, length, &format, &data, &dataSize)) return plat::FALSE;
    return MakeBuffers(channel, format, data.data(), dataSize) ? plat::TRUE : plat::FALSE;
}

plat::BOOL CDSoundMgr::CreateChannelBuffers(int channel, const plat::WAVEFORMATEX* format, const void* data,
                                            uint32_t size) {
    if (!ValidChannel(channel) || channel == kMusicChannel || !format || !data) return plat::FALSE;
    // Unlike FreeChannel, this keeps the channel's loop and wait flags and its level.
    ReleaseBuffers(channels[channel]);
    return MakeBuffers(channel, *format, data, size) ? plat::TRUE : plat::FALSE;
}

// ---------------------------------------------------------------- play and stop

void CDSoundMgr::Play(int channel, uint8_t loop, uint8_t wait) {
    if (!ValidChannel(channel)) return;
    if (channel == kMusicChannel) {
        if (CBgmStream* stream = bgmStream.get()) {
            // The length left by FadeIn serves one start: it is read here and cleared below, even
            // when there is no stream.
            const uint32_t fade = pendingBgmFade;
            if (Holding(channel)) {
                hold.musicFade = static_cast<int8_t>(fade > 0 ? CBgmStream::kFadeIn : CBgmStream::kFadeNone);
                // The bare stream pointer stays valid because Init and Release let the hold go
                // before they drop the stream.
                Queue([stream, fade, loop] { stream->Play(fade, loop); });
            } else {
                stream->Play(fade, loop);
            }
        }
        pendingBgmFade = 0;
        return;
    }
    Channel& ch = channels[channel];
    for (int tries = 0; tries < kBuffersPerChannel; ++tries) {
        // The rotation steps on before the choice, so a sound played again takes another buffer
        // and the earlier one can ring out. After a load it is 0, so the first play starts looking
        // at the slot after buffer 0.
        ch.rotation = (ch.rotation + 1) % kBuffersPerChannel;
        const std::shared_ptr<plat::AudioBuffer>& buffer = ch.buffers[ch.rotation];
        if (!buffer) continue;
        ch.loop = loop;
        ch.wait = wait;
        // A looping restart continues from where the buffer stands.
        const auto startBuffer = [loop](plat::AudioBuffer& b) {
            if (!loop) b.SetCurrentPosition(0);
            b.Play(loop != 0);
        };
        if (Holding(channel)) {
            hold.playing = 1;
            Queue([startBuffer, held = buffer] { startBuffer(*held); });
            break;
        }
        startBuffer(*buffer);
        // Blocks the caller until the buffer reports that it plays, or for kPlayWaitMs at most.
        const uint32_t start = plat::NowMs();
        while (!IsPlaying(channel) && plat::TimeDiff(plat::NowMs(), start) < kPlayWaitMs) plat::SleepMs(1);
        break;
    }
    // A fade-out still running would stop the new sound when it ends. fadingIn is left alone,
    // because FadeIn is called before Play.
    ch.fadingOut = 0;
}

void CDSoundMgr::StopChannel(int channel, uint8_t release) {
    if (!ValidChannel(channel)) return;
    Channel& ch = channels[channel];
    // The level goes to 0 as well, so the channel needs a SetVolume before a mute or fade can work
    // from its former level.
    ch.loop = ch.wait = ch.level = 0;
    if (channel == kMusicChannel) {
        StopMusic(pendingBgmFade);
        pendingBgmFade = 0;
        return;
    }
    StopBuffers(channel);
    if (ch.buffers[0] && release) FreeChannel(channel);
}

void CDSoundMgr::FreeChannel(int channel) {
    if (!ValidChannel(channel)) return;
    Channel& ch = channels[channel];
    ch.loop = ch.wait = ch.level = 0;
    if (channel == kMusicChannel) {
        StopMusic(0);
        return;
    }
    ReleaseBuffers(ch);
}

void CDSoundMgr::StopMusic(uint32_t fadeMs) {
    CBgmStream* stream = bgmStream.get();
    if (!stream) return;
    if (Holding(kMusicChannel)) {
        // While the stop is queued, MusicFadeMode reports this value instead of asking the stream.
        hold.musicFade = static_cast<int8_t>(fadeMs > 0 ? CBgmStream::kFadeOut : CBgmStream::kFadeNone);
        Queue([stream, fadeMs] { stream->Stop(fadeMs); });
    } else {
        stream->Stop(fadeMs);
    }
}

void CDSoundMgr::StopAll(uint8_t release) {
    for (int c = 0; c <= kLastLoopedChannel; ++c) StopChannel(c, release);
}

void CDSoundMgr::SuspendIfLooping(int channel) {
    if (!ValidChannel(channel) || channels[channel].loop != 1) return;
    // The loop flag stays at 1, which is how ResumeIfLooping knows the channel again; StopChannel
    // would clear it.
    StopBuffers(channel);
}

void CDSoundMgr::ResumeIfLooping(int channel) {
    if (!ValidChannel(channel) || channels[channel].loop != 1) return;
    const auto& bufs = channels[channel].buffers;
    if (std::any_of(bufs.begin(), bufs.end(), [](const auto& b) { return b != nullptr; }))
        Play(channel, 1, 0);
}

// ---------------------------------------------------------------- volume

void CDSoundMgr::ApplyResumeDelay(int channel) {
    // After the game comes back to the foreground the voice and the music wait
    // a moment before their new volume, as players were used to; not while the
    // settings sheet moves a slider. The game runs on meanwhile: only the
    // channel is held.
    if (channel != kVoiceChannel && channel != kMusicChannel) return;
    // The answer comes from the listener; without one no hold begins here.
    if (listener && listener->TakeResumeVolumeDelay(false)) StartHold(channel);
}

void CDSoundMgr::SetVolume(int channel, uint8_t level) {
    if (!ValidChannel(channel)) return;
    int32_t v = Table(level);
    if (channel == kMusicChannel) {
        // The user's percentage scales the level before the table turns it into a device volume:
        // 50 percent of level 200 looks up entry 100.
        v = Table(settings.bgmPercent * level / 100);
        if (bgmMute) v = plat::kVolumeMin;
        // The music's new level is set before the wait, the buffers' after it.
        if (CBgmStream* stream = bgmStream.get()) {
            if (Holding(channel))
                Queue([stream, v] { stream->SetMasterVolume(v); });
            else
                stream->SetMasterVolume(v);
        }
    } else if (IsEffectChannel(channel)) {
        v = effectsMute ? plat::kVolumeMin : Table(settings.sePercent * level / 100);
    } else if (channel == kVoiceChannel) {
        v = voiceMute ? plat::kVolumeMin : Table(settings.voicePercent * level / 100);
    }
    // The level is stored as given, before percentage and mute, so the mute calls can pass it in
    // again and get the right volume back.
    channels[channel].level = level;
    ApplyResumeDelay(channel);
    const auto& buffers = channels[channel].buffers;
    if (Holding(channel)) {
        Queue(
            [buffers, v] {
                for (const auto& b : buffers)
                    if (b) b->SetVolume(v);
            },
            true);
        return;
    }
    for (const auto& b : buffers)
        if (b) b->SetVolume(v);
}

uint8_t CDSoundMgr::GetLevel(int channel) const {
    return ValidChannel(channel) ? channels[channel].level : 0;
}

uint8_t CDSoundMgr::LevelAfterFade(int channel) const {
    if (IsEffectChannel(channel) || channel == sound_channel::kSettingsEffectTest) return settings.seLevel;
    if (channel == kVoiceChannel) return settings.voiceLevel;
    if (channel == kMusicChannel) return settings.bgmLevel;
    return 0;
}

void CDSoundMgr::ClearScriptState(int channel) {
    if (listener) listener->OnChannelFreed(channel);
}

// ---------------------------------------------------------------- fades

plat::BOOL CDSoundMgr::FadeOut(int channel, uint32_t ms) {
    if (!ValidChannel(channel)) return plat::FALSE;
    if (channel == kMusicChannel) {
        StopMusic(ms);
        return plat::TRUE;
    }
    // Nothing would be left for UpdateFades to finish on a silent channel, so the listener is told
    // now.
    if (!IsPlaying(channel)) {
        ClearScriptState(channel);
        return plat::FALSE;
    }
    Channel& ch = channels[channel];
    ch.fadeStartLevel = ch.level;
    ch.fadeLength = ms;
    ch.fadeStartTime = plat::NowMs();
    ch.fadingOut = 1;
    ch.fadingIn = 0;
    return plat::TRUE;
}

plat::BOOL CDSoundMgr::FadeIn(int channel, uint32_t ms) {
    if (!ValidChannel(channel)) return plat::FALSE;
    if (channel == kMusicChannel) {
        // Music has no fade state in its channel: the length waits here for the next Play.
        pendingBgmFade = ms;
        return plat::TRUE;
    }
    if (IsPlaying(channel)) return plat::FALSE;
    Channel& ch = channels[channel];
    // The target must be saved before SetVolume(channel, 0) below overwrites the level.
    ch.fadeStartLevel = ch.level;
    ch.fadeLength = ms;
    ch.fadeStartTime = plat::NowMs();
    ch.fadingOut = 0;
    ch.fadingIn = 1;
    SetVolume(channel, 0);
    // Every channel's fade-in waits, even while the settings sheet is open.
    if (listener && listener->TakeResumeVolumeDelay(true)) StartHold(channel);
    return plat::TRUE;
}

void CDSoundMgr::UpdateFades(uint32_t now) {
    ReleaseHoldIfDue(now);
    for (int c = 0; c <= kLastLoopedChannel; ++c) {
        Channel& ch = channels[c];
        if (ch.fadingOut) {
            const int64_t remaining =
                std::max<int32_t>(0, plat::TimeDiff(ch.fadeStartTime + ch.fadeLength, now));
            // The level falls in proportion to the time left: from 200 over 1000 ms, 250 ms before
            // the end gives 200 * 250 / 1000 = 50. A length of 0 ends at the first step.
            const int64_t level = ch.fadeLength == 0 ? 0 : ch.fadeStartLevel * remaining / ch.fadeLength;
            const uint8_t newLevel = static_cast<uint8_t>(std::clamp<int64_t>(level, 0, 255));
            SetVolume(c, newLevel);
            // The division rounds down, so the end can come slightly early: from 200 over 1000 ms
            // the level is 0 with 4 ms left.
            if (newLevel == 0) {
                ch.fadingOut = 0;
                // The channel stops before its volume goes back up, otherwise the tail of the
                // sound would be heard again. The buffers are kept, and the restored level makes
                // the next play audible.
                StopChannel(c, 0);
                SetVolume(c, LevelAfterFade(c));
                ClearScriptState(c);
            }
        } else if (ch.fadingIn) {
            const int64_t elapsed = std::max<int32_t>(0, plat::TimeDiff(now, ch.fadeStartTime));
            // The level rises with the time passed: towards 200 over 1000 ms, 500 ms give 100.
            const int64_t level = ch.fadeLength == 0 ? 0 : ch.fadeStartLevel * elapsed / ch.fadeLength;
            const uint8_t newLevel = static_cast<uint8_t>(std::clamp<int64_t>(level, 0, 255));
            // The fade-in keeps its target level in fadeStartLevel; SetVolume
            // overwrites the channel's level on every step.
            SetVolume(c, newLevel);
            // At the target the fade ends and the level from the settings takes over, which also
            // replaces an overshoot from a late step.
            if (newLevel >= ch.fadeStartLevel) {
                ch.fadingIn = 0;
                SetVolume(c, LevelAfterFade(c));
            }
        }
    }
}

// The music's fades belong to its stream, not to the channel's own fade state.
bool CDSoundMgr::AnyFadeRunning() const {
    for (int c = 0; c <= kLastLoopedChannel; ++c)
        if (channels[c].fadingOut || channels[c].fadingIn) return true;
    return false;
}

plat::BOOL CDSoundMgr::IsFadingOut(int channel) const {
    if (channel == kMusicChannel) return MusicFadeMode() == CBgmStream::kFadeOut ? plat::TRUE : plat::FALSE;
    return ValidChannel(channel) && channels[channel].fadingOut ? plat::TRUE : plat::FALSE;
}

plat::BOOL CDSoundMgr::IsFadingIn(int channel) const {
    if (channel == kMusicChannel) return MusicFadeMode() == CBgmStream::kFadeIn ? plat::TRUE : plat::FALSE;
    return ValidChannel(channel) && channels[channel].fadingIn ? plat::TRUE : plat::FALSE;
}

int CDSoundMgr::MusicFadeMode() const {
    // A queued start or stop has already decided the fade; a negative value means that none is
    // queued, and the stream is asked.
    if (IsHeld(kMusicChannel) && hold.musicFade >= 0) return hold.musicFade;
    return bgmStream ? bgmStream->GetFadeMode() : CBgmStream::kFadeNone;
}

// ---------------------------------------------------------------- mutes

void CDSoundMgr::MuteEffects(uint8_t mute) {
    effectsMute = mute;
    // Passing the stored level in again recomputes the volume with the new flag, which therefore
    // has to be set first.
    for (int c = 0; c < kChannelCount; ++c)
        if (IsEffectChannel(c)) SetVolume(c, channels[c].level);
}

void CDSoundMgr::MuteBgm(uint8_t mute) {
    if (CBgmStream* stream = bgmStream.get()) {
        if (Holding(kMusicChannel))
            Queue([stream, mute] { stream->SetMute(mute); });
        else
            stream->SetMute(mute);
    }
    // SetVolume reads this flag, so it is set before the call below.
    bgmMute = mute;
    SetVolume(kMusicChannel, channels[kMusicChannel].level);
}

void CDSoundMgr::MuteVoice(uint8_t mute) {
    voiceMute = mute;
    SetVolume(kVoiceChannel, channels[kVoiceChannel].level);
}

// ---------------------------------------------------------------- queries

plat::BOOL CDSoundMgr::IsPlaying(int channel) const {
    if (!ValidChannel(channel) || channel == kMusicChannel) return plat::FALSE;
    // A held channel answers what its queued actions will have done.
    if (IsHeld(channel) && hold.playing >= 0) return hold.playing ? plat::TRUE : plat::FALSE;
    const Channel& ch = channels[channel];
    // The rotation points at the buffer started last; an earlier one still ringing out does not
    // count.
    const plat::AudioBuffer* b = ch.buffers[ch.rotation].get();
    return b && b->IsPlaying() ? plat::TRUE : plat::FALSE;
}

plat::BOOL CDSoundMgr::AnyPlaying() const {
    for (int c = 0; c <= kLastLoopedChannel; ++c)
        if (IsPlaying(c)) return plat::TRUE;
    return plat::FALSE;
}

plat::BOOL CDSoundMgr::IsWaitSoundPlaying() const {
    for (int c = 0; c <= kLastLoopedChannel; ++c) {
        if (c == kMusicChannel || c == sound_channel::kSettingsEffectTest) continue;
        // The voice counts whenever it plays, another channel when its last Play asked for the
        // wait.
        if (IsPlaying(c) && (c == kVoiceChannel || channels[c].wait)) return plat::TRUE;
    }
    return plat::FALSE;
}

uint32_t CDSoundMgr::GetPositionMs(int channel) const {
    if (!ValidChannel(channel) || channel == kMusicChannel) return 0;
    // A start still held back has not moved yet.
    if (IsHeld(channel) && hold.playing == 1) return 0;
    const Channel& ch = channels[channel];
    const plat::AudioBuffer* b = ch.buffers[ch.rotation].get();
    if (!b) return 0;
    const uint32_t bytesPerSec = b->Format().nAvgBytesPerSec;
    if (bytesPerSec == 0) return 0;
    // The position is in bytes: 44100 bytes at 88200 bytes a second give 500 ms. The product is
    // made in 64 bits, since times 1000 it can pass 32.
    return static_cast<uint32_t>(uint64_t{b->GetCurrentPosition()} * 1000 / bytesPerSec);
}

uint8_t CDSoundMgr::GetLoopFlag(int channel) const {
    return ValidChannel(channel) ? channels[channel].loop : 0;
}

// Changes the stored flag that SuspendIfLooping and ResumeIfLooping test; a buffer already playing
// goes on as it was started.
void CDSoundMgr::SetLoopFlag(int channel, uint8_t flag) {
    if (ValidChannel(channel)) channels[channel].loop = flag;
}
