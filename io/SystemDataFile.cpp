#include "io/SystemDataFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr uint8_t kDefaultAutoSpeed = 13;
constexpr uint8_t kDefaultVoiceFlags = 3;

// Whole-buffer positional I/O: the shared descriptor's own position is left to
// the code that wraps it.
bool WriteAt(int fd, const void* data, size_t size, off_t at) {
    const auto* p = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < size) {
        ssize_t put = ::pwrite(fd, p + done, size - done, at + static_cast<off_t>(done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

size_t ReadAt(int fd, void* data, size_t size, off_t at) {
    auto* p = static_cast<uint8_t*>(data);
    size_t done = 0;
    while (done < size) {
        ssize_t got = ::pread(fd, p + done, size - done, at + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

}  // namespace

CSystemDataFile::CSystemDataFile() {
    std::memset(&block, 0, sizeof block);
    std::memset(directory, 0, sizeof directory);
}

CSystemDataFile::~CSystemDataFile() { Close(); }

void CSystemDataFile::SetDefaults() {
    std::memset(&block, 0, sizeof block);
    std::memset(directory, 0, sizeof directory);
    block.headerSize = kHeaderSize;
    block.entryCount = kEntryCount;
    std::fill(std::begin(block.optionValues), std::end(block.optionValues), -1);
    block.autoSpeed = kDefaultAutoSpeed;
    block.effectSpeed = 0;
    block.optionSwitchA = 0;
    block.skipButtonKind = 1;
    std::fill(std::begin(block.voiceFlags), std::end(block.voiceFlags), kDefaultVoiceFlags);
}

bool CSystemDataFile::Open(const char* newPath) {
    Close();
    std::memset(path, 0, sizeof path);
    std::strncpy(path, newPath ? newPath : "", sizeof path - 1);
    std::memset(&block, 0, sizeof block);
    std::memset(directory, 0, sizeof directory);

    int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    struct stat st;
    // A second running game must not share the file.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    file = fd;
    if (st.st_size == 0) {
        // Written in full at once, option values included, so that a crash right
        // after the first start still leaves a correct file.
        SetDefaults();
        WriteHeader();
        return true;
    }
    ReadAt(fd, &block, sizeof block, 0);
    ReadAt(fd, directory, sizeof directory, kBlockBytes);
    // The header's shape is fixed; a short or damaged file must not move the areas
    // that are placed from these fields into the header.
    block.headerSize = kHeaderSize;
    block.entryCount = kEntryCount;
    // Everything reading these bytes relies on the range the options screen keeps
    // (the effect speed is a percentage taken off durations).
    block.autoSpeed = std::min(block.autoSpeed, SystemBlock::kMaxAutoSpeed);
    block.effectSpeed = std::min(block.effectSpeed, SystemBlock::kMaxEffectSpeed);
    return true;
}

bool CSystemDataFile::WriteHeader() {
    if (file < 0) return false;
    bool ok = WriteAt(file, &block, sizeof block, 0) && ::fsync(file) == 0;
    ok = ok && WriteAt(file, directory, sizeof directory, kBlockBytes) && ::fsync(file) == 0;
    return ok;
}

void CSystemDataFile::Close() {
    if (file < 0) return;
    WriteHeader();
    ::close(file);  // releases the lock
    file = -1;
}

int64_t CSystemDataFile::GetFileLength() const {
    struct stat st;
    if (file < 0 || ::fstat(file, &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

uint32_t CSystemDataFile::GetRecordOffset(int entry, uint64_t recordSize) const {
    if (file < 0 || entry < 0 || entry >= kEntryCount) return 0;
    uint32_t offset = directory[entry].offset;
    if (offset < kHeaderSize) return 0;
    int64_t length = GetFileLength();
    if (length < 0 || uint64_t(offset) + recordSize > uint64_t(length)) return 0;
    return offset;
}

bool CSystemDataFile::ReadRecord(int entry, uint64_t at, void* buffer, size_t size) const {
    if (at > UINT64_MAX - size) return false;
    const uint32_t offset = GetRecordOffset(entry, at + size);
    if (offset == 0) return false;
    return size == 0 || ReadAt(file, buffer, size, static_cast<off_t>(offset + at)) == size;
}

uint32_t CSystemDataFile::GetWriteOffset(int entry) const {
    if (file < 0 || entry < 0 || entry >= kEntryCount) return 0;
    int64_t length = GetFileLength();
    if (length < 0) return 0;
    // Offsets are u32 on disk: a file past 4 GiB takes no new record.
    int64_t end = std::max<int64_t>(length, kHeaderSize);
    return end <= int64_t(UINT32_MAX) ? static_cast<uint32_t>(end) : 0;
}

uint64_t CSystemDataFile::NextRecordAfter(int entry, uint32_t offset) const {
    uint64_t next = UINT64_MAX;
    for (int other = 0; other < kEntryCount; ++other) {
        const uint32_t at = directory[other].offset;
        if (other != entry && at >= kHeaderSize && at >= offset) next = std::min<uint64_t>(next, at);
    }
    return next;
}

std::pair<uint64_t, uint64_t> CSystemDataFile::RecordExtent(int entry, const RecordSizes& sizes,
                                                            int64_t length) const {
    const uint64_t at = directory[entry].offset;
    if (at < kHeaderSize) return {0, 0};
    uint64_t bytes = 0;
    if (entry < kSlotCount) {
        bytes = sizes.slot;
    } else if (entry == kReadFlagsEntry) {
        bytes = sizes.readFlags;
    } else {
        // An extra area: its u32 element count, then the elements. A count larger
        // than any store can hold is damage; it reserves no more than such a store.
        constexpr uint64_t kMaxAreaCount = uint64_t(1) << 24;
        uint8_t raw[4] = {};
        uint64_t count = 0;
        if (ReadAt(file, raw, sizeof raw, static_cast<off_t>(at)) == sizeof raw)
            count =
                uint64_t(raw[0]) | uint64_t(raw[1]) << 8 | uint64_t(raw[2]) << 16 | uint64_t(raw[3]) << 24;
        count = std::min(count, kMaxAreaCount);
        bytes = 4 + (entry == kExtraFlagEntry ? (count + 7) / 8 : 4 * count);
    }
    if (bytes != 0) return {at, at + bytes};
    // Unknown length: up to the next record that begins behind it, or the file's end.
    uint64_t end = uint64_t(std::max<int64_t>(length, 0));
    for (int other = 0; other < kEntryCount; ++other) {
        const uint64_t start = directory[other].offset;
        if (start > at) end = std::min(end, start);
    }
    return {at, std::max(end, at)};
}

uint32_t CSystemDataFile::GetPlacementOffset(int entry, uint64_t bytes, const RecordSizes& sizes) const {
    if (file < 0 || entry < 0 || entry >= kEntryCount) return 0;
    const int64_t length = GetFileLength();
    if (length < 0) return 0;
    // Every record the directory names stays where it is, the entry's own present
    // record included; a record that runs past the file's end keeps its whole length
    // free too, so no new record ever turns a damaged entry into a record.
    std::pair<uint64_t, uint64_t> taken[kEntryCount];
    int count = 0;
    for (int e = 0; e < kEntryCount; ++e) {
        const auto extent = RecordExtent(e, sizes, length);
        if (extent.second > extent.first) taken[count++] = extent;
    }
    std::sort(taken, taken + count);
    uint64_t at = kHeaderSize;
    for (int i = 0; i < count; ++i) {
        // The gap before this record holds the new one.
        if (taken[i].first >= at && taken[i].first - at >= bytes) break;
        at = std::max(at, taken[i].second);
    }
    return at <= UINT32_MAX ? static_cast<uint32_t>(at) : 0;
}

uint32_t CSystemDataFile::GetPlacementOffset(int entry, uint64_t bytes) const {
    return GetPlacementOffset(entry, bytes, RecordSizes{});
}

bool CSystemDataFile::SetRecordOffset(int entry, uint32_t offset) {
    if (file < 0 || entry < 0 || entry >= kEntryCount) return false;
    if (!WriteAt(file, &block, sizeof block, 0) || ::fsync(file) != 0) return false;
    const uint32_t old = directory[entry].offset;
    directory[entry].offset = offset;
    const off_t at = static_cast<off_t>(kBlockBytes + uint32_t(entry) * sizeof(SlotDirEntry));
    if (!WriteAt(file, &directory[entry].offset, sizeof(uint32_t), at)) {
        directory[entry].offset = old;
        return false;
    }
    // A failed flush still leaves the new offset in the file's pages: memory keeps
    // what the file holds, and the caller hears of the failure.
    return ::fsync(file) == 0;
}

size_t CSystemDataFile::GetSaveFilePath(const std::string& folder, char* buffer, size_t size) {
    if (!buffer || size == 0) return 0;
    std::string full = folder;
    if (!full.empty() && full.back() != '/') full += '/';
    full += kFileName;
    std::memset(buffer, 0, size);
    size_t length = std::min(full.size(), size - 1);
    std::memcpy(buffer, full.data(), length);
    return length;
}

int64_t CSystemDataFile::GetSaveSlotSize(int32_t flagCount, int32_t variableCount, bool all) {
    int64_t one =
        (int64_t(std::max(flagCount, 0)) + 7) / 8 + 4 * int64_t(std::max(variableCount, 0)) + kSlotFixedBytes;
    return all ? one * kSlotCount : one;
}
