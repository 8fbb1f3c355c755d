/*
 * Streams music as an optional intro part followed by a loop part, from Ogg or WAVE files or a PCM
 * source. Open loads a piece into the channel `other`; Play swaps the two channel indices, fills
 * half the buffer and starts it, with a cross-fade if asked. Position notices from the buffer
 * reach the refill thread through Signals, and it fills the quarter two ahead. A second thread
 * moves the volumes during fades. The stream's lock guards channels and fade state; the open and
 * close callbacks run under it. Create comes first, and Destroy joins both threads.
 */
#include "sound/BgmStream.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>

#include "platform/Clock.h"

namespace {

constexpr uint32_t kFadeStepMs = 40;
// As the fade thread's wait time this means no time limit: it sleeps until it is signalled.
constexpr uint32_t kNoTimeout = UINT32_MAX;
constexpr int kNoQuarter = -1;

std::array<int32_t, CBgmStream::kFadeCurveSize> BuildCurve() {
    std::array<int32_t, CBgmStream::kFadeCurveSize> c{};
    // The volume scale runs from -10000, silence, to 0, full. Halfway, i = 250 gives 1000 *
    // ln(0.5) = -693 after truncation. The logarithm has no value at 0, so that entry cannot come
    // from the formula.
    for (int i = 3; i <= 497; ++i) c[i] = static_cast<int32_t>(std::trunc(1000.0 * std::log(i / 500.0)));
    // The ends were set by hand: silence, two steep first steps, and full.
    c[0] = -10000;
    c[1] = -6224;
    c[2] = -5526;
    c[498] = -3;
    c[499] = 0;
    return c;
}

// Reads up to n bytes at an absolute offset; what cannot be read is zero.
void ReadAt(int fd, uint8_t* out, uint32_t n, uint64_t offset) {
    // pread may deliver less than asked, so it is repeated until the block is full, the file ends
    // or an error comes. It leaves the descriptor's own offset alone; each part keeps its position
    // itself.
    uint32_t got = 0;
    while (got < n) {
        const ssize_t r = pread(fd, out + got, n - got, static_cast<off_t>(offset + got));
        if (r <= 0) break;
        got += static_cast<uint32_t>(r);
    }
    if (got < n) std::memset(out + got, 0, n - got);
}

// The format tag and block alignment are not compared here; Open checks the alignment of intro and
// loop separately.
bool SameShape(const plat::WAVEFORMATEX& a, const plat::WAVEFORMATEX& b) {
    return a.nSamplesPerSec == b.nSamplesPerSec && a.wBitsPerSample == b.wBitsPerSample &&
           a.nChannels == b.nChannels;
}

// 8-bit PCM is unsigned with its middle at 0x80, while wider samples are signed and rest at 0.
uint8_t SilenceByte(const plat::WAVEFORMATEX& f) { return f.wBitsPerSample == 8 ? 0x80 : 0; }

}  // namespace

// The eight position events and the fade event, as flags under their own small
// lock (never the stream's lock: the mixer signals from its thread).
struct CBgmStream::Signals {
    std::mutex m;
    std::condition_variable refillCv;
    std::condition_variable idleCv;
    std::condition_variable fadeCv;
    uint32_t pending = 0;    // bit i: event i
    // A second notice for an event still pending merges with the first, and the newer epoch
    // replaces the older one.
    uint32_t epoch[8] = {};  // the buffer's position epoch each event was computed in
    // True from the moment an event is taken until its work, the end notice included, is done. The
    // pending bit is already clear by then, so WaitForRefills needs this flag as well.
    bool refilling = false;
    // The flag is latched, so a signal sent while the fade thread is busy is seen at its next
    // wait.
    bool fadeSignalled = false;
    bool quit = false;

    // Events 0-3 are the quarters of channel 0 and 4-7 those of channel 1.
    void SignalRefill(int event, uint32_t bufferEpoch) {
        {
            std::lock_guard<std::mutex> g(m);
            pending |= 1u << event;
            epoch[event] = bufferEpoch;
        }
        refillCv.notify_one();
    }
    void SignalFade() {
        {
            std::lock_guard<std::mutex> g(m);
            fadeSignalled = true;
        }
        fadeCv.notify_one();
    }
};

const std::array<int32_t, CBgmStream::kFadeCurveSize>& CBgmStream::FadeCurve() {
    static const auto curve = BuildCurve();
    return curve;
}

CBgmStream::CBgmStream() = default;

CBgmStream::~CBgmStream() { Destroy(); }

// ---------------------------------------------------------------- file callbacks

size_t CBgmStream::BgmFileRead(void* ptr, size_t size, size_t count, void* source) {
    auto* part = static_cast<SourcePart*>(source);
    // The zero-size test also guards the division at the end, which turns bytes into whole items
    // as fread would.
    if (size == 0 || part->position >= part->end) return 0;
    // Never past the entry's end: the next entry of the archive is not ours.
    const uint64_t want = std::min<uint64_t>(uint64_t{size} * count, part->end - part->position);
    uint64_t got = 0;
    while (got < want) {
        const ssize_t r = pread(part->handle, static_cast<uint8_t*>(ptr) + got, want - got,
                                static_cast<off_t>(part->position + got));
        if (r <= 0) break;
        got += static_cast<uint64_t>(r);
    }
    part->position += got;
    return static_cast<size_t>(got / size);
}

// The decoder sees the part as a file of its own, while positions are kept as absolute file
// offsets. For a part from 1000 to 5000, a seek to the end stores 5000 and BgmFileTell then
// answers 4000. The end itself is a valid target; anything outside the part is refused and leaves
// the position unchanged.
int CBgmStream::BgmFileSeek(void* source, ogg_int64_t offset, int whence) {
    auto* part = static_cast<SourcePart*>(source);
    int64_t base = 0;
    switch (whence) {
        case SEEK_SET: base = static_cast<int64_t>(part->start); break;
        case SEEK_END: base = static_cast<int64_t>(part->end); break;
        case SEEK_CUR: base = static_cast<int64_t>(part->position); break;
        default: return -1;
    }
    const int64_t target = base + offset;
    if (target < static_cast<int64_t>(part->start) || target > static_cast<int64_t>(part->end)) return -1;
    part->position = static_cast<uint64_t>(target);
    return 0;
}

// ov_clear calls this, but the descriptor belongs to the close callback that CloseChannelLocked
// runs. Closing it here would close it twice, and would also break the reopening after a read
// error in FillOgg.
int CBgmStream::OggSourceClose(void*) { return 0; }

long CBgmStream::BgmFileTell(void* source) {
    auto* part = static_cast<SourcePart*>(source);
    return static_cast<long>(part->position - part->start);
}

// ---------------------------------------------------------------- life

plat::BOOL CBgmStream::Create(plat::AudioDevice* dev, uint32_t rate, uint16_t nChannels, uint16_t bits,
                              BgmOpenCallback openCb, BgmCloseCallback closeCb, uint8_t sticky,
                              uint32_t newBufferMs) {
    // The arguments are checked before Destroy, so a refused call leaves a running stream
    // untouched.
    if (!dev || newBufferMs < 100) return plat::FALSE;
    Destroy();
    bufferMs = newBufferMs;
    paused = false;
    format = plat::MakePcmFormat(nChannels, rate, bits);
    device = dev;
    openCallback = std::move(openCb);
    closeCallback = std::move(closeCb);
    stickyFocus = sticky;
    // Each Create gets a fresh object with quit unset. Notification callbacks of earlier buffers
    // hold their own reference to the earlier object and cannot reach this one.
    signals = std::make_shared<Signals>();
    bool ok = true;
    {
        std::lock_guard<std::mutex> g(lock);
        ok = MakeBuffer(channels[0], format) && MakeBuffer(channels[1], format);
    }
    if (!ok) {
        device = nullptr;
        signals.reset();
        for (auto& ch : channels) ch.buffer.reset();
        return plat::FALSE;
    }
    // The threads start only now because they use the signals at once and nothing would join them
    // on the failure path above.
    refillThread = std::thread([this] { RefillThread(); });
    fadeThread = std::thread([this] { FadeThread(); });
    created = true;
    return plat::TRUE;
}

void CBgmStream::Destroy() {
    if (!created) return;
    // This must come while created is still set, as Stop does nothing otherwise and the close
    // callback would not get the open handles.
    Stop(0);
    {
        // Setting the flag under the mutex keeps a thread from missing it between testing its
        // condition and going to sleep.
        std::lock_guard<std::mutex> g(signals->m);
        signals->quit = true;
    }
    signals->fadeCv.notify_all();
    signals->refillCv.notify_all();
    signals->idleCv.notify_all();
    // The joins happen without the stream's lock, because both threads take it during their work
    // and could not finish otherwise.
    fadeThread.join();
    refillThread.join();
    std::lock_guard<std::mutex> g(lock);
    for (auto& ch : channels) {
        if (ch.buffer) {
            ch.buffer->Stop();
            ch.buffer->SetNotifications({}, nullptr);
        }
        ch.buffer.reset();
    }
    created = false;
    device = nullptr;
}

void CBgmStream::SetLine(int newLine) {
    std::lock_guard<std::mutex> g(lock);
    line = newLine;
    for (auto& ch : channels)
        if (ch.buffer) ch.buffer->SetLine(line);
}

void CBgmStream::SetEndNotice(BgmEndNotice notice) {
    std::lock_guard<std::mutex> g(lock);
    endNotice = std::move(notice);
}

void CBgmStream::Pause(bool pause) {
    std::lock_guard<std::mutex> g(lock);
    ChannelRecord& ch = channels[current];
    // The loop part is the one every piece must have, so its presence tells whether the channel is
    // loaded.
    if (!created || !ch.buffer || !ch.parts[1].Present()) return;
    // Only a buffer that was really playing counts as paused, so a resume without a matching pause
    // starts nothing. A running fade is not held: FadeThread goes on counting time while the
    // buffer stands still.
    if (pause && ch.buffer->IsPlaying()) {
        ch.buffer->Stop();
        paused = true;
    } else if (!pause && paused) {
        paused = false;
        ch.buffer->Play(true);
    }
}

// ---------------------------------------------------------------- buffers and sources

bool CBgmStream::MakeBuffer(ChannelRecord& ch, const plat::WAVEFORMATEX& f) {
    // A buffer of the same shape is kept together with its notifications, so successive pieces in
    // one format need no new buffer.
    if (ch.buffer && SameShape(ch.buffer->Format(), f)) return true;
    if (ch.buffer) ch.buffer->SetNotifications({}, nullptr);
    ch.buffer.reset();
    if (f.nBlockAlign == 0) return false;
    // Quarters hold whole frames, so a refill never splits a sample.
    const uint32_t bytes = static_cast<uint32_t>(uint64_t{f.nAvgBytesPerSec} * bufferMs / 1000);
    // For 44100 Hz, 16-bit stereo and 250 ms there are 44100 bytes; a quarter of 11025 is rounded
    // down to 11024, a multiple of the 4-byte frame, and the buffer gets 44096 bytes.
    const uint32_t quarter = bytes / 4 / f.nBlockAlign * f.nBlockAlign;
    if (quarter == 0) return false;
    auto buffer = device->CreateStreamBuffer(f, quarter * 4, stickyFocus != 0);
    if (!buffer) return false;
    // The event numbers depend on the channel's place in the array, so ch must be one of its
    // elements, not a copy.
    const int index = &ch == &channels[0] ? 0 : 1;
    std::vector<uint32_t> positions;
    // Each notice sits on the last frame of its quarter: 11020, 22044, 33068 and 44092 in the
    // example above. The quarter's end itself would not do, since for the last quarter it lies
    // outside the buffer.
    for (uint32_t k = 0; k < 4; ++k) positions.push_back((k + 1) * quarter - f.nBlockAlign);
    // The callback captures this shared reference instead of the stream, so the flags live as long
    // as a callback that may set them.
    std::shared_ptr<Signals> sig = signals;
    if (!buffer->SetNotifications(
            positions, [sig, index](int k, uint32_t epoch) { sig->SignalRefill(index * 4 + k, epoch); })) {
        return false;
    }
    buffer->SetVolume(masterVolume);
    buffer->SetLine(line);
    ch.buffer = std::move(buffer);
    ch.bufferSize = quarter * 4;
    ch.quarter = quarter;
    ch.volume = masterVolume;
    return true;
}

bool CBgmStream::OpenOggSource(SourcePart& part, plat::WAVEFORMATEX* f) {
    uint8_t magic[4];
    // The subtraction is unsigned and relies on end not lying before start, which Open enforces.
    if (part.end - part.start < 4) return false;
    ReadAt(part.handle, magic, 4, part.start);
    if (std::memcmp(magic, "OggS", 4) != 0) return false;
    part.position = part.start;
    const ov_callbacks callbacks{BgmFileRead, BgmFileSeek, OggSourceClose, BgmFileTell};
    // The decoder keeps the address of the part, so a part must not be moved or copied while its
    // decoder is open. Play respects this by swapping indices, not channel records.
    if (ov_open_callbacks(&part, &part.decoder, nullptr, 0, callbacks) != 0) return false;
    // Set before the format is judged, so that a stream refused below, such as one with three
    // channels, still has its decoder freed by CloseChannelLocked.
    part.decoderOpen = true;
    const vorbis_info* info = ov_info(&part.decoder, -1);
    if (!info || info->channels < 1 || info->channels > 2 || info->rate <= 0) return false;
    *f = plat::MakePcmFormat(static_cast<uint16_t>(info->channels), static_cast<uint32_t>(info->rate), 16);
    return true;
}

bool CBgmStream::OpenWaveSource(SourcePart& part, plat::WAVEFORMATEX* f) {
    // Music WAVE files keep their "fmt " and "data" headers in the first 48 bytes.
    constexpr uint32_t kHeadBytes = 48;
    uint8_t head[kHeadBytes];
    const uint32_t got = static_cast<uint32_t>(std::min<uint64_t>(kHeadBytes, part.end - part.start));
    if (got < 12) return false;
    ReadAt(part.handle, head, got, part.start);
    if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) return false;
    bool haveFormat = false;
    plat::WAVEFORMATEX wf{};
    // With a 16-byte format chunk at 12, the body starts at 20, the data header is found at 36 and
    // the samples begin at 44. An 18-byte format chunk moves them to 46, still within the head.
    for (uint32_t at = 12; at + 8 <= got;) {
        uint32_t size = 0;
        std::memcpy(&size, head + at + 4, 4);
        const uint32_t body = at + 8;
        if (std::memcmp(head + at, "fmt ", 4) == 0) {
            // At least the 16 basic format bytes must be there; two more are taken if present, and
            // any further extension is ignored.
            const uint32_t avail = std::min<uint32_t>({size, 18, got - body});
            if (avail < 16) return false;
            std::memcpy(&wf, head + body, avail);
            haveFormat = true;
        } else if (std::memcmp(head + at, "data", 4) == 0) {
            // The samples cannot be interpreted without a format, so a data chunk that comes first
            // is refused.
            if (!haveFormat) return false;
            const uint64_t start = part.start + body;
            part.start = start;
            // The part now covers the samples alone, so restarting the loop skips the header. A
            // data size larger than the part is cut at the part's end.
            part.end = std::min<uint64_t>(part.end, start + size);
            part.position = part.start;
            wf.cbSize = 0;
            *f = wf;
            return true;
        }
        // Chunks are padded to an even length: a size of 17 advances by 18. The 64-bit sum keeps a
        // huge size from wrapping round to an earlier offset.
        const uint64_t next = uint64_t{body} + ((uint64_t{size} + 1) & ~uint64_t{1});
        if (next >= kHeadBytes) break;
        at = static_cast<uint32_t>(next);
    }
    return false;
}

// ---------------------------------------------------------------- open, play, stop

plat::BOOL CBgmStream::Open(const char* introName, const char* loopName) {
    if (!openCallback || !created) return plat::FALSE;
    // CloseChannel takes the lock itself, so it has to run before the block below; the same holds
    // for the call after the block.
    CloseChannel(other);
    bool ok = false;
    {
        std::lock_guard<std::mutex> g(lock);
        ChannelRecord& ch = channels[other];
        BgmPartRequest intro, loopPart;
        intro.name = introName;
        loopPart.name = loopName;
        // The callback runs with the lock held, so it must not call methods of this stream that
        // take the lock.
        const bool opened = openCallback(&intro, &loopPart) != 0;
        // Whatever the callback opened is ours to close, even on failure.
        const BgmPartRequest* requests[2] = {&intro, &loopPart};
        for (int p = 0; p < 2; ++p) {
            SourcePart& part = ch.parts[p];
            part.handle = requests[p]->handle;
            part.start = requests[p]->start;
            // A range that ends before it starts becomes empty, which keeps the unsigned length
            // calculations from wrapping.
            part.end = std::max(requests[p]->end, requests[p]->start);
            part.position = part.start;
            part.source = std::move(requests[p]->source);
        }
        // A part is read from its PCM source when it has one, else from its file.
        auto openPart = [this](SourcePart& part, plat::WAVEFORMATEX* f) {
            if (part.source) {
                *f = part.source->Format();
                // The result is the channel's kind, by which Fill picks its reader: 2 for a PCM
                // source, 1 for Ogg, 0 for WAVE and -1 for a part that cannot be used.
                const bool pcm = f->wFormatTag == plat::WAVE_FORMAT_PCM && f->nBlockAlign != 0;
                return pcm && part.source->Rewind() ? 2 : -1;
            }
            if (part.handle < 0) return -1;
            if (OpenOggSource(part, f)) return 1;
            // An Ogg decoder that opened but had an unsuitable format is not tried as WAVE.
            if (!part.decoderOpen && OpenWaveSource(part, f)) return 0;
            return -1;
        };
        if (opened && ch.parts[1].Present()) {
            plat::WAVEFORMATEX loopFormat{}, introFormat{};
            const int loopKind = openPart(ch.parts[1], &loopFormat);
            ok = loopKind >= 0;
            if (ok && ch.parts[0].Present()) {
                const int introKind = openPart(ch.parts[0], &introFormat);
                // Both parts run through one buffer and one fill method, so the intro must have
                // the same kind and format as the loop.
                ok = introKind == loopKind && SameShape(introFormat, loopFormat) &&
                     introFormat.nBlockAlign == loopFormat.nBlockAlign;
            }
            if (ok) {
                ch.kind = loopKind;
                ok = MakeBuffer(ch, loopFormat);
            }
        }
    }
    if (!ok) CloseChannel(other);
    return ok ? plat::TRUE : plat::FALSE;
}

// The end is recorded at the first quarter that the data could not fill, and later silent quarters
// do not move it. When a piece ends exactly on a quarter's boundary, the next quarter is all
// silence and becomes the end quarter.
void CBgmStream::FillQuarterLocked(ChannelRecord& ch, int quarter) {
    if (!ch.buffer) return;
    std::vector<uint8_t> block(ch.quarter);
    const bool more = Fill(ch, block.data(), ch.quarter);
    ch.buffer->Write(static_cast<uint32_t>(quarter) * ch.quarter, block.data(), ch.quarter);
    if (!more && ch.endQuarter == kNoQuarter) ch.endQuarter = quarter;
}

void CBgmStream::Play(uint32_t fadeMs, uint8_t loop) {
    bool signalFade = false;
    {
        std::lock_guard<std::mutex> g(lock);
        // Without a new piece on the other channel the playing one stays in charge.
        if (!created || !channels[other].parts[1].Present()) return;
        // From here `other` names the channel of the old piece, which is either faded out or
        // closed below.
        std::swap(current, other);
        paused = false;
        ChannelRecord& ch = channels[current];
        ch.buffer->Stop();
        ch.currentPart = ch.parts[0].Present() ? 0 : 1;
        ch.buffer->SetCurrentPosition(0);
        // Both parts go back to their beginning, because opening an Ogg part has already moved its
        // position.
        for (SourcePart& part : ch.parts) {
            part.position = part.start;
            if (part.decoderOpen) ov_raw_seek(&part.decoder, 0);
            if (part.source) part.source->Rewind();
        }
        ch.loop = loop;
        ch.ended = 0;
        ch.endQuarter = kNoQuarter;
        // Two quarters are enough to start: the notice of quarter 0 fills quarter 2 and that of
        // quarter 1 fills quarter 3, each while another filled quarter is playing.
        FillQuarterLocked(ch, 0);
        FillQuarterLocked(ch, 1);
        ChannelRecord& old = channels[other];
        const bool oldPlaying = old.buffer && old.buffer->IsPlaying();
        if (fadeMs > 0) {
            fadeLength = fadeMs;
            fadeElapsed = 0;
            lastTick = plat::NowMs();
            fadeMode = kFadeIn;
            SetChannelVolumeLocked(current, plat::kVolumeMin);
            if (oldPlaying) {
                // Adding 10000 turns the volume into a range that starts at 0 for silence, so the
                // curve can scale it by plain multiplication.
                old.fadeOutStartVolume = old.buffer->GetVolume() + 10000;
                crossFade = 1;
            } else {
                crossFade = 0;
            }
            signalFade = true;
        } else {
            // Clearing the mode also cancels a fade still under way; the fade thread finds this at
            // its next step and goes back to sleep.
            fadeMode = kFadeNone;
            SetChannelVolumeLocked(current, masterVolume);
            if (oldPlaying) CloseChannelLocked(other);
        }
        // The buffer always loops while data streams in; the end of the data stops it.
        ch.buffer->Play(true);
    }
    // Signalled after the lock is released, so the woken fade thread does not have to wait for it.
    if (signalFade) signals->SignalFade();
}

void CBgmStream::Stop(uint32_t fadeMs) {
    bool signalFade = false;
    {
        std::lock_guard<std::mutex> g(lock);
        if (!created) return;
        // A stop without a fade ends both channels, including an old piece still fading out.
        if (fadeMs == 0) {
            fadeMode = kFadeNone;
            paused = false;
            CloseChannelLocked(current);
            CloseChannelLocked(other);
            return;
        }
        ChannelRecord& cur = channels[current];
        if (cur.buffer && cur.buffer->IsPlaying()) {
            fadeLength = fadeMs;
            fadeElapsed = 0;
            lastTick = plat::NowMs();
            fadeMode = kFadeOut;
            // Taken from the buffer and not from the master volume, so a stop in the middle of a
            // fade-in goes down from the loudness reached, without a jump.
            cur.fadeOutStartVolume = cur.buffer->GetVolume() + 10000;
            ChannelRecord& old = channels[other];
            // A cross-fade was still running: the old piece joins the new fade-out from its
            // present volume and over the new length.
            if (old.buffer && old.buffer->IsPlaying()) {
                old.fadeOutStartVolume = old.buffer->GetVolume() + 10000;
                crossFade = 1;
            } else {
                crossFade = 0;
            }
            signalFade = true;
        }
    }
    if (signalFade) signals->SignalFade();
}

void CBgmStream::CloseChannel(uint8_t channel) {
    std::lock_guard<std::mutex> g(lock);
    CloseChannelLocked(channel);
}

void CBgmStream::CloseChannelLocked(uint8_t channel) {
    if (channel > 1) return;
    ChannelRecord& ch = channels[channel];
    // An empty channel is left alone, so closing twice is harmless and the close callback runs
    // once for each loaded piece.
    if (!ch.parts[0].Present() && !ch.parts[1].Present()) return;
    // The buffer is only stopped, not released, so that MakeBuffer can use it again.
    if (ch.buffer) ch.buffer->Stop();
    if (channel == current) paused = false;
    // The handles may be closed before ov_clear because that only frees the decoder and calls the
    // empty OggSourceClose.
    if (closeCallback) closeCallback(ch.parts[0].handle, ch.parts[1].handle);
    for (SourcePart& part : ch.parts) {
        if (part.decoderOpen) ov_clear(&part.decoder);
        // Besides clearing positions and flags, this drops the channel's hold on a PCM source.
        part = SourcePart{};
    }
    ch.ended = 0;
    ch.endQuarter = kNoQuarter;
}

// ---------------------------------------------------------------- volume

void CBgmStream::SetChannelVolume(uint8_t channel, int32_t volume) {
    std::lock_guard<std::mutex> g(lock);
    SetChannelVolumeLocked(channel, volume);
}

void CBgmStream::SetChannelVolumeLocked(uint8_t channel, int32_t volume) {
    if (channel > 1) return;
    // Mute is applied here so that fades and master volume changes cannot make a muted stream
    // audible; their timing goes on as usual.
    if (mute == 1) volume = plat::kVolumeMin;
    ChannelRecord& ch = channels[channel];
    if (ch.buffer) ch.buffer->SetVolume(volume);
    ch.volume = std::clamp(volume, plat::kVolumeMin, plat::kVolumeMax);
}

void CBgmStream::SetMute(uint8_t newMute) {
    std::lock_guard<std::mutex> g(lock);
    mute = newMute;
    if (mute == 1) {
        SetChannelVolumeLocked(0, plat::kVolumeMin);
        SetChannelVolumeLocked(1, plat::kVolumeMin);
    } else if (fadeMode == kFadeNone) {
        SetChannelVolumeLocked(current, masterVolume);
    }
}

void CBgmStream::SetMasterVolume(int32_t volume) {
    std::lock_guard<std::mutex> g(lock);
    masterVolume = volume;
    // A fade-in needs no call here, since each of its steps reads the master volume anew. A
    // fade-out works from its stored start volume and does not follow the change.
    if (fadeMode == kFadeNone) SetChannelVolumeLocked(current, masterVolume);
}

int32_t CBgmStream::GetMasterVolume() const {
    std::lock_guard<std::mutex> g(lock);
    return masterVolume;
}

int CBgmStream::GetFadeMode() const {
    std::lock_guard<std::mutex> g(lock);
    return fadeMode;
}

int32_t CBgmStream::GetChannelVolume(uint8_t channel) const {
    std::lock_guard<std::mutex> g(lock);
    return channel <= 1 ? channels[channel].volume : plat::kVolumeMin;
}

uint8_t CBgmStream::GetCurrentIndex() const {
    std::lock_guard<std::mutex> g(lock);
    return current;
}

bool CBgmStream::IsPlaying() const {
    std::lock_guard<std::mutex> g(lock);
    const ChannelRecord& ch = channels[current];
    return ch.buffer && ch.buffer->IsPlaying();
}

uint32_t CBgmStream::GetPositionMs() const {
    std::lock_guard<std::mutex> g(lock);
    const ChannelRecord& ch = channels[current];
    if (!ch.buffer || !ch.parts[1].Present()) return 0;
    const uint32_t rate = ch.buffer->Format().nSamplesPerSec;
    // For example, 66150 played frames at 44100 Hz give 1500 ms.
    return rate == 0 ? 0 : static_cast<uint32_t>(ch.buffer->GetPlayedFrames() * 1000 / rate);
}

uint64_t CBgmStream::GetPlayedFrames() const {
    std::lock_guard<std::mutex> g(lock);
    const ChannelRecord& ch = channels[current];
    return ch.buffer && ch.parts[1].Present() ? ch.buffer->GetPlayedFrames() : 0;
}

// ---------------------------------------------------------------- fills

bool CBgmStream::Fill(ChannelRecord& ch, uint8_t* out, uint32_t n) {
    // Whatever the kind, all n bytes of the output are written, with silence after the end of the
    // data, and false means that the piece is over.
    if (ch.kind == 2) return FillSource(ch, out, n);
    return ch.kind == 1 ? FillOgg(ch, out, n) : FillWave(ch, out, n);
}

bool CBgmStream::FillSource(ChannelRecord& ch, uint8_t* out, uint32_t n) {
    const uint8_t silence = ch.buffer ? SilenceByte(ch.buffer->Format()) : 0;
    if (ch.ended) {
        std::memset(out, silence, n);
        return false;
    }
    uint32_t done = 0;
    bool restartedEmpty = false;
    while (done < n) {
        SourcePart& part = ch.parts[ch.currentPart];
        // The count a source returns is capped at the space left, so a wrong answer cannot push
        // done past n.
        const uint32_t got = part.source ? std::min(part.source->Read(out + done, n - done), n - done) : 0;
        if (got > 0) {
            done += got;
            restartedEmpty = false;
            continue;
        }
        // As with files: the loop part starts over, an empty loop ends the piece.
        if ((ch.currentPart == 1 && !ch.loop) || restartedEmpty || !ch.parts[1].source ||
            !ch.parts[1].source->Rewind()) {
            std::memset(out + done, silence, n - done);
            ch.ended = 1;
            return false;
        }
        // An intro passes on to the loop part even when looping is off; the loop flag matters only
        // once the loop part itself has ended.
        ch.currentPart = 1;
        restartedEmpty = true;
    }
    return true;
}

bool CBgmStream::FillWave(ChannelRecord& ch, uint8_t* out, uint32_t n) {
    const uint8_t silence = ch.buffer ? SilenceByte(ch.buffer->Format()) : 0;
    if (ch.ended) {
        std::memset(out, silence, n);
        return false;
    }
    // A 1000-byte loop asked for 2500 bytes from its start is read as 1000, 1000 and 500, and the
    // next refill goes on at byte 500.
    uint32_t done = 0;
    bool restartedEmpty = false;
    while (done < n) {
        SourcePart& part = ch.parts[ch.currentPart];
        const uint64_t left = part.end > part.position ? part.end - part.position : 0;
        const uint32_t take = static_cast<uint32_t>(std::min<uint64_t>(left, n - done));
        if (take > 0) {
            ReadAt(part.handle, out + done, take, part.position);
            part.position += take;
            done += take;
            restartedEmpty = false;
            continue;
        }
        // The part is used up: the loop part starts over, as often as a short
        // loop needs within one refill; a loop without any data ends the piece.
        if ((ch.currentPart == 1 && !ch.loop) || restartedEmpty || ch.parts[1].handle < 0) {
            std::memset(out + done, silence, n - done);
            ch.ended = 1;
            return false;
        }
        ch.currentPart = 1;
        ch.parts[1].position = ch.parts[1].start;
        // Cleared again as soon as bytes arrive, so it is still set only if the loop part gave
        // nothing after a restart.
        restartedEmpty = true;
    }
    return true;
}

bool CBgmStream::FillOgg(ChannelRecord& ch, uint8_t* out, uint32_t n) {
    auto endPiece = [&](uint32_t done) {
        // Zero is silence here in every case, because Ogg parts are decoded to signed 16-bit
        // samples.
        std::memset(out + done, 0, n - done);
        ch.ended = 1;
        return false;
    };
    if (ch.ended) return endPiece(0);
    if (!ch.parts[ch.currentPart].decoderOpen) return endPiece(0);
    uint32_t done = 0;
    // Set by a restart (loop seam or reopen) until the next bytes arrive: a
    // second restart without progress would spin under the lock forever.
    bool restarted = false;
    while (done < n) {
        SourcePart& part = ch.parts[ch.currentPart];
        const int want = static_cast<int>(std::min<uint32_t>(n - done, INT_MAX));
        // ov_read often returns less than asked, so the loop collects until the block is full. The
        // arguments ask for little-endian, 2-byte, signed samples, matching the format
        // OpenOggSource reports.
        const long r = ov_read(&part.decoder, reinterpret_cast<char*>(out + done), want, 0, 2, 1, nullptr);
        if (r > 0) {
            done += static_cast<uint32_t>(r);
            restarted = false;
            continue;
        }
        if (restarted) return endPiece(done);
        restarted = true;
        // 0 means the end of the part; negative results, which report errors or gaps in the data,
        // go on to the reopening below.
        if (r == 0) {
            if (ch.currentPart == 1 && !ch.loop) return endPiece(done);
            ch.currentPart = 1;
            SourcePart& loopPart = ch.parts[1];
            if (!loopPart.decoderOpen || ov_raw_seek(&loopPart.decoder, 0) != 0) return endPiece(done);
            continue;
        }
        // A read error: start the part again from its beginning.
        part.position = part.start;
        ov_clear(&part.decoder);
        // If the reopening fails, the flag stays false and closing the channel does not free the
        // decoder a second time.
        part.decoderOpen = false;
        const ov_callbacks callbacks{BgmFileRead, BgmFileSeek, OggSourceClose, BgmFileTell};
        if (ov_open_callbacks(&part, &part.decoder, nullptr, 0, callbacks) != 0) return endPiece(done);
        part.decoderOpen = true;
    }
    return true;
}

// ---------------------------------------------------------------- threads

bool CBgmStream::OnNotify(int event, uint32_t epoch) {
    std::lock_guard<std::mutex> g(lock);
    // Event 6 belongs to channel 1, quarter 2, and therefore refills quarter 0.
    const int index = event / 4;
    ChannelRecord& ch = channels[index];
    const int quarter = event % 4;
    // A notification from before the last Play rewound the buffer is stale.
    if (!ch.buffer || ch.buffer->GetPositionEpoch() != epoch) return false;
    if (ch.endQuarter == quarter) {
        // The last of the data has just been played.
        ch.buffer->Stop();
        ch.endQuarter = kNoQuarter;
        // Only the end of the current piece is reported. An old piece that runs out during a
        // cross-fade stops without a notice.
        return index == current && ch.parts[1].Present();
    }
    // A notice that arrives just after a pause still refills, or the resumed
    // piece would replay an old quarter.
    const bool held = paused && index == current;
    // The next quarter is already filled and about to play, so the one after it is written. This
    // leaves about a quarter of the buffer's time for the work, 250 ms for a buffer of 1000 ms.
    if (ch.buffer->IsPlaying() || held) FillQuarterLocked(ch, (quarter + 2) % 4);
    return false;
}

void CBgmStream::RefillThread() {
    Signals& sig = *signals;
    for (;;) {
        int event = 0;
        uint32_t epoch = 0;
        {
            std::unique_lock<std::mutex> l(sig.m);
            sig.refillCv.wait(l, [&] { return sig.quit || sig.pending != 0; });
            if (sig.quit) return;
            while (!(sig.pending & (1u << event))) ++event;
            // The bit is cleared before the work starts, so a notice arriving meanwhile sets it
            // again and is handled in the next round.
            sig.pending &= ~(1u << event);
            epoch = sig.epoch[event];
            sig.refilling = true;
        }
        if (OnNotify(event, epoch)) {
            // The notice is copied under the lock but called without it, so it may itself call
            // Open or Play. It must not call Destroy, which would have this thread join itself.
            BgmEndNotice notice;
            {
                std::lock_guard<std::mutex> g(lock);
                notice = endNotice;
            }
            if (notice) notice();
        }
        {
            std::lock_guard<std::mutex> l(sig.m);
            sig.refilling = false;
        }
        sig.idleCv.notify_all();
    }
}

// Returns false on a timeout and true when nothing is pending or the stream is shutting down.
// Called from within the end notice it can only time out or see the shutdown, because that notice
// still counts as refilling.
bool CBgmStream::WaitForRefills(uint32_t timeoutMs) {
    if (!signals) return true;
    std::unique_lock<std::mutex> l(signals->m);
    return signals->idleCv.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] {
        return signals->quit || (signals->pending == 0 && !signals->refilling);
    });
}

bool CBgmStream::WaitForFadeStep(uint32_t timeoutMs) {
    if (!signals) return true;
    std::unique_lock<std::mutex> l(lock);
    const auto stepped = [&] {
        return fadeMode == kFadeNone || plat::TimeDiff(plat::NowMs(), lastTick) < int32_t{kFadeStepMs};
    };
    if (stepped()) return true;
    // The fade thread needs the lock to make its step, so it is released before the signal and
    // later by the wait itself.
    l.unlock();
    signals->SignalFade();
    l.lock();
    return fadeStepped.wait_for(l, std::chrono::milliseconds(timeoutMs), stepped);
}

uint32_t CBgmStream::FadeOutStepLocked(uint8_t channel) {
    ChannelRecord& ch = channels[channel];
    // Past this test the remaining time is above zero, so the length is not 0 in the division and
    // the curve index stays within 0 to 499.
    if (fadeElapsed >= fadeLength) {
        CloseChannelLocked(channel);
        fadeMode = kFadeNone;
        return kNoTimeout;
    }
    const int64_t index = int64_t{fadeLength - fadeElapsed} * 499 / fadeLength;
    // A start value of 8000 with 250 of 1000 ms gone gives index 374, curve value -290 and 9710 *
    // 8000 / 10000 - 10000 = -2232.
    const int64_t volume = (int64_t{FadeCurve()[index]} + 10000) * ch.fadeOutStartVolume / 10000 - 10000;
    SetChannelVolumeLocked(channel, static_cast<int32_t>(volume));
    return kFadeStepMs;
}

void CBgmStream::FadeThread() {
    Signals& sig = *signals;
    uint32_t wait = kNoTimeout;
    for (;;) {
        {
            std::unique_lock<std::mutex> l(sig.m);
            auto woken = [&] { return sig.quit || sig.fadeSignalled; };
            if (wait == kNoTimeout)
                sig.fadeCv.wait(l, woken);
            else
                sig.fadeCv.wait_for(l, std::chrono::milliseconds(wait), woken);
            if (sig.quit) return;
            sig.fadeSignalled = false;
        }
        std::lock_guard<std::mutex> g(lock);
        const uint32_t now = plat::NowMs();
        // Time comes from the clock, not from counting steps, so a late wake-up does not lengthen
        // the fade. A difference below zero counts as none.
        fadeElapsed += static_cast<uint32_t>(std::max<int32_t>(0, plat::TimeDiff(now, lastTick)));
        lastTick = now;
        if (fadeMode == kFadeIn) {
            int32_t volume = masterVolume;
            // The last step sets the master volume itself, free of the curve's rounding.
            if (fadeElapsed >= fadeLength) {
                fadeMode = kFadeNone;
                wait = kNoTimeout;
            } else {
                // Halfway through 1000 ms the index is 249 and the curve gives -697; with a master
                // volume of -2000 the result is 9303 * 8000 / 10000 - 10000 = -2558.
                const int64_t index = int64_t{fadeElapsed} * 499 / fadeLength;
                volume = static_cast<int32_t>(
                    (int64_t{FadeCurve()[index]} + 10000) * (masterVolume + 10000) / 10000 - 10000);
                wait = kFadeStepMs;
            }
            SetChannelVolumeLocked(current, volume);
            // Both channels share one clock and length, so the old piece is closed in the same
            // step that ends the fade-in.
            if (crossFade) FadeOutStepLocked(other);
        } else if (fadeMode == kFadeOut) {
            // Checked again here, under the lock: the fade may have been
            // replaced since it was signalled.
            wait = FadeOutStepLocked(current);
            // Even if the line above has just ended the fade, this call still sees the elapsed
            // time and closes the old channel too.
            if (crossFade) FadeOutStepLocked(other);
        } else {
            wait = kNoTimeout;
        }
        // Sent on every pass, also when no fade is left, since WaitForFadeStep accepts the end of
        // the fade as well as a fresh step.
        fadeStepped.notify_all();
    }
}
