// The audio discs the CD player reads from, in the order it looks for them: a
// disc in a drive (libcdio, with cdparanoia's checked reads), a BIN/CUE image in
// the game folder (libcdio), or track files CD/TRACKnn.ogg|flac|wav in the game
// folder (libsndfile). A disc lists its tracks on the CD clock of 75 frames a
// second and opens a reader over a span of one audio track.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sound/BgmStream.h"

namespace cdda {

inline constexpr uint32_t kFramesPerSecond = 75;
// Positions on a disc count from the start of its lead-in: the first track of
// a pressed disc starts two seconds in.
inline constexpr uint32_t kLeadInFrames = 150;

enum class SourceKind { kNone, kDrive, kImage, kTrackFiles };

struct TrackInfo {
    int number = 0;
    bool audio = false;
    uint32_t start = 0;   // CD frames from the start of the disc (MSF)
    uint32_t length = 0;  // CD frames
};

// Decodes a track and the audio tracks after it to the end of the disc (or up
// to a data track, or a track file of another shape): seeks and reads whole
// sample frames at the track's own rate, frame 0 being the track's first.
class CTrackDecoder {
public:
    virtual ~CTrackDecoder() = default;
    virtual plat::WAVEFORMATEX Format() const = 0;
    // Sample frames to the end of the disc, and of the first track alone.
    virtual uint64_t Frames() const = 0;
    virtual uint64_t TrackFrames() const = 0;
    virtual bool Seek(uint64_t frame) = 0;
    // Reads up to `frames` frames; the frames read, 0 at the end or on failure.
    virtual uint32_t Read(uint8_t* out, uint32_t frames) = 0;
};

// The stream's view of a span [from, end) of one track. The end may be moved
// while the span plays (a resume plays on to the end of the track).
class CTrackSpan final : public CBgmSource {
public:
    CTrackSpan(std::unique_ptr<CTrackDecoder> decoder, uint64_t from, uint64_t end);
    plat::WAVEFORMATEX Format() const override { return format_; }
    uint32_t Read(uint8_t* out, uint32_t bytes) override;
    bool Rewind() override;
    void SetEnd(uint64_t end) { end_.store(std::min(end, decoder_->Frames())); }
    uint64_t From() const { return from_; }
    uint64_t TrackFrames() const { return decoder_->TrackFrames(); }
    uint64_t DiscFrames() const { return decoder_->Frames(); }
    uint32_t Rate() const { return format_.nSamplesPerSec; }

private:
    std::unique_ptr<CTrackDecoder> decoder_;
    plat::WAVEFORMATEX format_;
    uint64_t from_;
    std::atomic<uint64_t> end_;
    uint64_t position_;
};

class CDisc {
public:
    virtual ~CDisc() = default;
    virtual SourceKind Kind() const = 0;
    const std::vector<TrackInfo>& Tracks() const { return tracks_; }
    // The track of that number, null when the disc has none.
    const TrackInfo* Find(int number) const;
    // A reader from the start of the audio track `number` on; null for a data
    // track, a missing track or one that cannot be read.
    virtual std::unique_ptr<CTrackDecoder> OpenTrack(int number) = 0;

protected:
    std::vector<TrackInfo> tracks_;
};

// Where to look for a disc: the drives in turn (device names libcdio opens), then
// the game folder's image and track files.
struct DiscSearch {
    std::vector<std::string> drives;
    std::string gameFolder;
};

// The drives libcdio knows on this machine: all of them for index −1 (the
// system's default first), else only the index-th one (none when there is no
// such drive).
std::vector<std::string> SystemDrives(int driveIndex);

// The first source of the search that holds at least one audio track; null when
// none does.
std::unique_ptr<CDisc> OpenFirstDisc(const DiscSearch& search);
std::unique_ptr<CDisc> OpenDrive(const std::string& device);
std::unique_ptr<CDisc> OpenImage(const std::string& gameFolder);
std::unique_ptr<CDisc> OpenTrackFiles(const std::string& gameFolder);

}  // namespace cdda
