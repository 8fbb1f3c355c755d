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

CSystemDataFile::~CSystemDataFile() {
    Close();
}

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

uint32_t CSystemDataFile::GetWriteOffset(int entry) const {
    if (file < 0 || entry < 0 || entry >= kEntryCount) return 0;
    int64_t length = GetFileLength();
    if (length < 0) return 0;
    uint32_t offset = directory[entry].offset;
    if (offset >= kHeaderSize && int64_t(offset) < length) return offset;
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

uint32_t CSystemDataFile::GetPlacementOffset(int entry, uint64_t bytes) const {
    const uint32_t offset = GetWriteOffset(entry);
    if (offset == 0 || offset != directory[entry].offset) return offset;
    if (uint64_t(offset) + bytes <= NextRecordAfter(entry, offset)) return offset;
    const int64_t end = std::max<int64_t>(GetFileLength(), kHeaderSize);
    return end > 0 && end <= int64_t(UINT32_MAX) ? static_cast<uint32_t>(end) : 0;
}

bool CSystemDataFile::SetRecordOffset(int entry, uint32_t offset) {
    if (file < 0 || entry < 0 || entry >= kEntryCount) return false;
    directory[entry].offset = offset;
    return WriteHeader();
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
