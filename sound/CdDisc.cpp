/*
 * Finds an audio disc in a drive, a cue sheet or a folder of track files and turns its tracks into
 * 16-bit sample frames. OpenFirstDisc tries the sources in turn; a source counts once ReadToc or
 * Scan has filled tracks_ with something playable. OpenTrack then gives a decoder that runs on
 * into the tracks that follow, and a CTrackSpan cuts the wanted piece out of it. The decoders of a
 * drive or an image share one CdioHandle with their disc, so the handle stays open while a decoder
 * lives, even after the disc is gone.
 */
#include "sound/CdDisc.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <cdio/paranoia/paranoia.h>
#include <sndfile.h>
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace cdda {

namespace {

constexpr uint32_t kCdRate = 44100;
constexpr uint32_t kSectorBytes = CDIO_CD_FRAMESIZE_RAW;  // 2352: 588 stereo 16-bit frames
// Four bytes hold one stereo 16-bit frame, so a sector has 2352 / 4 = 588 of them, and 588 * 75
// gives the 44100 checked below.
constexpr uint32_t kSectorFrames = kSectorBytes / 4;
static_assert(kSectorFrames * kFramesPerSecond == kCdRate);

// libcdio's own messages about drives that answer nothing are noise here; real
// errors still reach the log.
void QuietCdio() {
    static std::once_flag once;
    std::call_once(once, [] { cdio_loglevel_default = CDIO_LOG_ERROR; });
}

// ---------------------------------------------------------------- libcdio discs

struct CdioHandle {
    CdIo_t* cdio = nullptr;
    cdrom_drive_t* drive = nullptr;  // cdparanoia's view of a drive
    cdrom_paranoia_t* paranoia = nullptr;
    lsn_t paranoiaNext = -1;  // where the paranoia reader stands
    ~CdioHandle() {
        // The order is that of dependence: the paranoia reader works on the drive, and the drive
        // on cdio. The drive is closed without freeing cdio, because cdio_destroy does that next
        // and a second free would corrupt the heap.
        if (paranoia) cdio_paranoia_free(paranoia);
        if (drive) cdio_cddap_close_no_free_cdio(drive);
        if (cdio) cdio_destroy(cdio);
    }
};

// Serves sample frames out of whole sectors by keeping the last sector read. `sectors` runs to the
// end of the joined audio tracks, `trackSectors` covers the first track alone.
class CdioDecoder final : public CTrackDecoder {
public:
    CdioDecoder(std::shared_ptr<CdioHandle> handle, lsn_t first, uint32_t sectors, uint32_t trackSectors)
        : handle_(std::move(handle)), first_(first), sectors_(sectors), trackSectors_(trackSectors) {}
    plat::WAVEFORMATEX Format() const override { return plat::MakePcmFormat(2, kCdRate, 16); }
    uint64_t Frames() const override { return uint64_t{sectors_} * kSectorFrames; }
    uint64_t TrackFrames() const override { return uint64_t{trackSectors_} * kSectorFrames; }
    // Moves the position without touching the disc, so an unreadable sector shows up at the next
    // Read. The end itself is a valid place, where Read gives 0.
    bool Seek(uint64_t frame) override {
        if (frame > Frames()) return false;
        frame_ = frame;
        return true;
    }
    uint32_t Read(uint8_t* out, uint32_t frames) override {
        uint32_t done = 0;
        while (done < frames && frame_ < Frames()) {
            // Frame 1000 lies in sector 1 at offset 412, so at most 588 - 412 = 176 frames are
            // taken before the next sector is loaded.
            const uint32_t sector = static_cast<uint32_t>(frame_ / kSectorFrames);
            const uint32_t offset = static_cast<uint32_t>(frame_ % kSectorFrames);
            // A sector that fails ends the read with the frames got so far; frame_ stays on it,
            // and the next call tries it again.
            if (!LoadSector(sector)) break;
            const uint32_t take = std::min(frames - done, kSectorFrames - offset);
            std::memcpy(out + size_t{done} * 4, sector_ + size_t{offset} * 4, size_t{take} * 4);
            done += take;
            frame_ += take;
        }
        return done;
    }

private:
    bool LoadSector(uint32_t sector) {
        if (loaded_ == static_cast<int64_t>(sector)) return true;
        const lsn_t lsn = first_ + static_cast<lsn_t>(sector);
        CdioHandle& h = *handle_;
        if (h.paranoia) {
            // Reading on in order needs no seek. Decoders of one disc share the reader, so its
            // place is kept in the handle: when another decoder has moved it, the numbers differ
            // and this one seeks back.
            if (h.paranoiaNext != lsn && cdio_paranoia_seek(h.paranoia, lsn, SEEK_SET) < 0) return false;
            const int16_t* data = cdio_paranoia_read(h.paranoia, nullptr);
            if (!data) return false;
            std::memcpy(sector_, data, kSectorBytes);
            h.paranoiaNext = lsn + 1;
        } else if (cdio_read_audio_sectors(h.cdio, sector_, lsn, 1) != DRIVER_OP_SUCCESS) {
            return false;
        }
        loaded_ = sector;
        return true;
    }

    std::shared_ptr<CdioHandle> handle_;
    lsn_t first_;
    uint32_t sectors_;
    uint32_t trackSectors_;
    uint64_t frame_ = 0;
    int64_t loaded_ = -1;
    uint8_t sector_[kSectorBytes] = {};
};

class CdioDisc final : public CDisc {
public:
    CdioDisc(SourceKind kind, std::shared_ptr<CdioHandle> handle) : kind_(kind), handle_(std::move(handle)) {}
    SourceKind Kind() const override { return kind_; }

    // Lists the tracks; false when the disc has no audio track.
    bool ReadToc() {
        CdIo_t* c = handle_->cdio;
        const track_t first = cdio_get_first_track_num(c);
        const track_t count = cdio_get_num_tracks(c);
        if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0) return false;
        bool anyAudio = false;
        for (track_t t = first; t < first + count && t <= CDIO_CD_MAX_TRACKS; ++t) {
            const lsn_t lsn = cdio_get_track_lsn(c, t);
            // A track ends where the next one starts, and the last one at the lead-out. A track at
            // sector 0 with the next at 15000 gets start 150 and length 15000.
            const lsn_t next = cdio_get_track_lsn(
                c, static_cast<track_t>(t + 1 < first + count ? t + 1 : CDIO_CDROM_LEADOUT_TRACK));
            if (lsn == CDIO_INVALID_LSN || next == CDIO_INVALID_LSN || next <= lsn) continue;
            TrackInfo info;
            info.number = t;
            info.audio = cdio_get_track_format(c, t) == TRACK_FORMAT_AUDIO;
            info.start = static_cast<uint32_t>(lsn) + kLeadInFrames;
            info.length = static_cast<uint32_t>(next - lsn);
            anyAudio = anyAudio || info.audio;
            // Data tracks are listed too; OpenTrack meets them as the end of a run of audio.
            tracks_.push_back(info);
        }
        return anyAudio;
    }

    std::unique_ptr<CTrackDecoder> OpenTrack(int number) override {
        const TrackInfo* t = Find(number);
        if (!t || !t->audio || t->length == 0) return nullptr;
        // The audio tracks that follow without a gap play on from this one.
        uint64_t sectors = t->length;
        // Find points into tracks_, so the entries that follow can be walked from it. After a
        // track with start 150 and length 15000, the next one joins if it is audio and starts at
        // 15150.
        for (const TrackInfo* next = t + 1; next < tracks_.data() + tracks_.size(); ++next) {
            if (!next->audio || next->start != t->start + sectors) break;
            sectors += next->length;
        }
        // The track list counts from the start of the lead-in, libcdio's sector numbers from 150
        // frames later, so the lead-in is taken off again.
        return std::make_unique<CdioDecoder>(handle_, static_cast<lsn_t>(t->start - kLeadInFrames),
                                             static_cast<uint32_t>(std::min<uint64_t>(sectors, UINT32_MAX)),
                                             t->length);
    }

private:
    SourceKind kind_;
    std::shared_ptr<CdioHandle> handle_;
};

// ---------------------------------------------------------------- track files

class SndfileDecoder final : public CTrackDecoder {
public:
    // Takes over the open file and closes it in the destructor. `info` must be what sf_open filled
    // in, as the format and the length come from it.
    SndfileDecoder(SNDFILE* file, const SF_INFO& info) : file_(file), info_(info) {}
    ~SndfileDecoder() override { sf_close(file_); }
    plat::WAVEFORMATEX Format() const override {
        return plat::MakePcmFormat(static_cast<uint16_t>(info_.channels),
                                   static_cast<uint32_t>(info_.samplerate), 16);
    }
    uint64_t Frames() const override { return static_cast<uint64_t>(info_.frames); }
    uint64_t TrackFrames() const override { return Frames(); }
    bool Seek(uint64_t frame) override {
        if (frame > Frames()) return false;
        return sf_seek(file_, static_cast<sf_count_t>(frame), SEEK_SET) == static_cast<sf_count_t>(frame);
    }
    uint32_t Read(uint8_t* out, uint32_t frames) override {
        // libsndfile converts to 16-bit samples and counts in frames, so `out` needs frames *
        // channels * 2 bytes.
        const sf_count_t got = sf_readf_short(file_, reinterpret_cast<short*>(out), frames);
        return got > 0 ? static_cast<uint32_t>(got) : 0;
    }

private:
    SNDFILE* file_;
    SF_INFO info_;
};

// Track files one after the other, as the tracks of a disc follow each other.
class ChainDecoder final : public CTrackDecoder {
public:
    // `parts` must hold at least one decoder, since the format and the track length are read from
    // parts_[0], and they must share one sample rate and channel count; OpenTrack sees to both.
    explicit ChainDecoder(std::vector<std::unique_ptr<CTrackDecoder>> parts) : parts_(std::move(parts)) {
        for (const auto& p : parts_) total_ += p->Frames();
    }
    plat::WAVEFORMATEX Format() const override { return parts_[0]->Format(); }
    uint64_t Frames() const override { return total_; }
    uint64_t TrackFrames() const override { return parts_[0]->Frames(); }
    bool Seek(uint64_t frame) override {
        if (frame > total_) return false;
        uint64_t base = 0;
        for (size_t i = 0; i < parts_.size(); ++i) {
            const uint64_t n = parts_[i]->Frames();
            // With parts of 100 and 50 frames, frame 120 is frame 20 of the second. Frame 150, the
            // very end, falls to the last part too, which accepts its own end as a place.
            if (frame < base + n || i + 1 == parts_.size()) {
                current_ = i;
                return parts_[i]->Seek(frame - base);
            }
            base += n;
        }
        return false;
    }
    uint32_t Read(uint8_t* out, uint32_t frames) override {
        const uint32_t align = Format().nBlockAlign;
        uint32_t done = 0;
        while (done < frames && current_ < parts_.size()) {
            const uint32_t got = parts_[current_]->Read(out + size_t{done} * align, frames - done);
            done += got;
            // A part that gives nothing is finished, and reading moves to the next. That one is
            // set to its start first, because an earlier pass may have left it elsewhere.
            if (got == 0 && ++current_ < parts_.size() && !parts_[current_]->Seek(0)) break;
        }
        return done;
    }

private:
    std::vector<std::unique_ptr<CTrackDecoder>> parts_;
    uint64_t total_ = 0;
    size_t current_ = 0;
};

// Opens a track file the mixer can play: one or two channels at a rate it takes.
SNDFILE* OpenSoundFile(const std::string& path, SF_INFO* info) {
    *info = SF_INFO{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, info);
    if (!f) return nullptr;
    const bool usable = info->channels >= 1 && info->channels <= 2 && info->samplerate >= 100 &&
                        info->samplerate <= 100000 && info->frames > 0 && info->seekable;
    if (!usable) {
        sf_close(f);
        return nullptr;
    }
    return f;
}

// "TRACKnn.ogg|flac|wav" (any case, nn 01..99): the track number, else 0.
int TrackFileNumber(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot != 7 || strncasecmp(name.c_str(), "TRACK", 5) != 0) return 0;
    const char* ext = name.c_str() + dot + 1;
    if (strcasecmp(ext, "ogg") != 0 && strcasecmp(ext, "flac") != 0 && strcasecmp(ext, "wav") != 0) return 0;
    const char a = name[5], b = name[6];
    if (a < '0' || a > '9' || b < '0' || b > '9') return 0;
    // "TRACK07.ogg" gives 7. "TRACK00.ogg" gives 0, the same answer as a name that does not fit.
    return (a - '0') * 10 + (b - '0');
}

// tracks_ and paths_ run in parallel: one index gives a track and its file, so both must be filled
// together.
class TrackFilesDisc final : public CDisc {
public:
    SourceKind Kind() const override { return SourceKind::kTrackFiles; }

    // Finds the track files; false when none can be played.
    bool Scan(const std::filesystem::path& folder) {
        std::vector<std::pair<int, std::string>> found;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            if (!entry.is_regular_file(ec)) continue;
            const int number = TrackFileNumber(entry.path().filename().string());
            if (number > 0) found.emplace_back(number, entry.path().string());
        }
        // One file per track: the first name in order wins ("TRACK02.flac" before ".ogg").
        std::sort(found.begin(), found.end());
        uint32_t start = kLeadInFrames;
        for (const auto& [number, path] : found) {
            // The comparison is with the last track accepted, so when the first file of a number
            // cannot be opened, the next file of that number still gets its turn.
            if (!tracks_.empty() && tracks_.back().number == number) continue;
            SF_INFO info;
            SNDFILE* f = OpenSoundFile(path, &info);
            if (!f) continue;
            sf_close(f);
            TrackInfo t;
            t.number = number;
            t.audio = true;
            t.start = start;
            // Sample frames become CD frames, rounded down: 441000 frames at 44100 Hz give 441000
            // * 75 / 44100 = 750, which is ten seconds.
            t.length = static_cast<uint32_t>(std::min<uint64_t>(
                static_cast<uint64_t>(info.frames) * kFramesPerSecond / info.samplerate, 0x7FFFFFFF));
            start += t.length;
            tracks_.push_back(t);
            paths_.push_back(path);
        }
        return !tracks_.empty();
    }

    std::unique_ptr<CTrackDecoder> OpenTrack(int number) override {
        size_t first = 0;
        while (first < tracks_.size() && tracks_[first].number != number) ++first;
        if (first == tracks_.size()) return nullptr;
        // The files after it play on from it while they have its shape.
        std::vector<std::unique_ptr<CTrackDecoder>> parts;
        for (size_t i = first; i < tracks_.size(); ++i) {
            SF_INFO info;
            SNDFILE* f = OpenSoundFile(paths_[i], &info);
            if (!f) break;
            auto part = std::make_unique<SndfileDecoder>(f, info);
            const plat::WAVEFORMATEX shape = part->Format();
            // The chain reports one format for the whole run, so a file with another rate or
            // channel count has to end it.
            if (!parts.empty() && (shape.nSamplesPerSec != parts[0]->Format().nSamplesPerSec ||
                                   shape.nChannels != parts[0]->Format().nChannels))
                break;
            parts.push_back(std::move(part));
        }
        if (parts.empty()) return nullptr;
        if (parts.size() == 1) return std::move(parts[0]);
        return std::make_unique<ChainDecoder>(std::move(parts));
    }

private:
    std::vector<std::string> paths_;
};

// The entry of `folder` named `name` without regard to case ("" when none).
std::filesystem::path FindNoCase(const std::filesystem::path& folder, const char* name) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (strcasecmp(entry.path().filename().c_str(), name) == 0) return entry.path();
    return {};
}

}  // namespace

// ---------------------------------------------------------------- spans

CTrackSpan::CTrackSpan(std::unique_ptr<CTrackDecoder> decoder, uint64_t from, uint64_t end)
    : decoder_(std::move(decoder)),
      format_(decoder_->Format()),
      from_(std::min(from, decoder_->Frames())),
      end_(std::clamp(end, from_, decoder_->Frames())),
      position_(from_) {}

// Gives whole frames up to the span's end and returns bytes. With 4-byte frames, a request for
// 4098 bytes gives at most 1024 frames, or 4096 bytes.
uint32_t CTrackSpan::Read(uint8_t* out, uint32_t bytes) {
    const uint32_t align = format_.nBlockAlign;
    const uint64_t end = end_.load();
    // The end can be moved back behind the position; without this test the subtraction below would
    // wrap to a huge count.
    if (align == 0 || position_ >= end) return 0;
    const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(bytes / align, end - position_));
    const uint32_t got = want > 0 ? decoder_->Read(out, want) : 0;
    position_ += got;
    return got * align;
}

// Brings position_ and the decoder to from_ together. The constructor sets position_ alone, so a
// span that starts past frame 0 needs this call before its first Read.
bool CTrackSpan::Rewind() {
    position_ = from_;
    return decoder_->Seek(from_);
}

const TrackInfo* CDisc::Find(int number) const {
    for (const TrackInfo& t : tracks_)
        if (t.number == number) return &t;
    return nullptr;
}

// ---------------------------------------------------------------- opening

std::vector<std::string> SystemDrives(int driveIndex) {
    QuietCdio();
    std::vector<std::string> all;
    if (char** list = cdio_get_devices(DRIVER_DEVICE)) {
        for (char** p = list; *p; ++p) all.emplace_back(*p);
        cdio_free_device_list(list);
    }
    if (driveIndex < 0) {
        // The default drive is taken out of the list before it goes to the front, so that it is
        // not tried twice: {a, b} with default b becomes {b, a}.
        if (char* preferred = cdio_get_default_device(nullptr)) {
            const std::string name = preferred;
            free(preferred);
            all.erase(std::remove(all.begin(), all.end(), name), all.end());
            all.insert(all.begin(), name);
        }
        return all;
    }
    if (static_cast<size_t>(driveIndex) >= all.size()) return {};
    return {all[static_cast<size_t>(driveIndex)]};
}

std::unique_ptr<CDisc> OpenDrive(const std::string& device) {
    QuietCdio();
    auto handle = std::make_shared<CdioHandle>();
    handle->cdio = cdio_open(device.c_str(), DRIVER_UNKNOWN);
    if (!handle->cdio) return nullptr;
    auto disc = std::make_unique<CdioDisc>(SourceKind::kDrive, handle);
    if (!disc->ReadToc()) return nullptr;
    // Checked reads: cdparanoia verifies and repairs what a drive delivers.
    handle->drive = cdio_cddap_identify_cdio(handle->cdio, CDDA_MESSAGE_FORGETIT, nullptr);
    if (!handle->drive || cdio_cddap_open(handle->drive) != 0) return nullptr;
    handle->paranoia = cdio_paranoia_init(handle->drive);
    if (!handle->paranoia) return nullptr;
    // The full mode includes the never-skip bit, so the exclusive or clears it: the reader may
    // then give up on a damaged spot instead of trying it without end.
    cdio_paranoia_modeset(handle->paranoia, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
    return disc;
}

std::unique_ptr<CDisc> OpenImage(const std::string& gameFolder) {
    QuietCdio();
    std::vector<std::filesystem::path> sheets;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(gameFolder, ec)) {
        const std::string ext = entry.path().extension().string();
        if (strcasecmp(ext.c_str(), ".cue") == 0 && entry.is_regular_file(ec)) sheets.push_back(entry.path());
    }
    // The directory gives no fixed order; sorting keeps the choice among several sheets the same
    // from run to run.
    std::sort(sheets.begin(), sheets.end());
    for (const auto& sheet : sheets) {
        auto handle = std::make_shared<CdioHandle>();
        handle->cdio = cdio_open_cue(sheet.c_str());
        if (!handle->cdio) continue;
        auto disc = std::make_unique<CdioDisc>(SourceKind::kImage, handle);
        if (disc->ReadToc()) return disc;
    }
    return nullptr;
}

std::unique_ptr<CDisc> OpenTrackFiles(const std::string& gameFolder) {
    const std::filesystem::path folder = FindNoCase(gameFolder, "CD");
    if (folder.empty()) return nullptr;
    auto disc = std::make_unique<TrackFilesDisc>();
    if (!disc->Scan(folder)) return nullptr;
    return disc;
}

// A drive that is empty, has no audio or cannot be set up for checked reads gives null, and the
// search goes on to the next source.
std::unique_ptr<CDisc> OpenFirstDisc(const DiscSearch& search) {
    for (const std::string& drive : search.drives)
        if (auto disc = OpenDrive(drive)) return disc;
    if (search.gameFolder.empty()) return nullptr;
    if (auto disc = OpenImage(search.gameFolder)) return disc;
    return OpenTrackFiles(search.gameFolder);
}

}  // namespace cdda
