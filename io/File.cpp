/*
 * Wraps a POSIX file descriptor for reading, writing and seeking, optionally confined to a window,
 * a byte range of the file that then acts as a whole file. The descriptor's own kernel offset is
 * the only position kept, so reads, writes and seeks all move the same one. Positions are counted
 * from the window's start, which is 0 without a window.
 */
#include "io/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

// A descriptor passed in is borrowed: Close() forgets it but leaves it open for its owner.
CFile::CFile(int descriptor) : fd_(descriptor), owned_(false) {}

CFile::~CFile() { Close(); }

bool CFile::Open(const std::string& path, unsigned flags) {
    Close();
    int mode = (flags & modeReadWrite) ? O_RDWR : O_RDONLY;
    if (flags & modeCreate) mode |= O_CREAT;
    int fd = ::open(path.c_str(), mode | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    struct stat st;
    // A directory can be opened read-only too, so the type is checked before the descriptor is
    // kept.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    owned_ = true;
    return true;
}

// The offset counts from the start of the file, even when a window is already set; success moves
// the position to the window's first byte.
bool CFile::SetWindow(uint64_t offset, uint64_t size) {
    if (fd_ < 0) return false;
    struct stat st;
    if (::fstat(fd_, &st) != 0) return false;
    uint64_t fileSize = static_cast<uint64_t>(st.st_size);
    // Subtracting avoids the wrap that offset + size could have: with 100 bytes, offset 90 and
    // size 20, 20 > 10 is refused.
    if (offset > fileSize || size > fileSize - offset) return false;
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return false;
    windowed_ = true;
    windowStart_ = offset;
    windowSize_ = size;
    return true;
}

void CFile::Close() {
    if (fd_ >= 0 && owned_) ::close(fd_);
    fd_ = -1;
    owned_ = false;
    windowed_ = false;
    windowStart_ = windowSize_ = 0;
}

uint32_t CFile::Read(void* buffer, uint32_t count) {
    if (fd_ < 0 || count == 0) return 0;
    if (windowed_) {
        int64_t pos = GetPosition();
        if (pos < 0 || static_cast<uint64_t>(pos) >= windowSize_) return 0;
        uint64_t left = windowSize_ - static_cast<uint64_t>(pos);
        // At position 8 of a 10-byte window, a request for 5 bytes becomes 2.
        if (count > left) count = static_cast<uint32_t>(left);
    }
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        ssize_t got = ::read(fd_, out + done, count - done);
        if (got < 0 && errno == EINTR) continue;
        // End of file and errors both end the loop, so the caller sees only a short count.
        if (got <= 0) break;
        done += static_cast<uint32_t>(got);
    }
    return done;
}

bool CFile::Write(const void* buffer, uint32_t count) {
    if (fd_ < 0 || windowed_) return false;
    const auto* in = static_cast<const uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        ssize_t put = ::write(fd_, in + done, count - done);
        if (put < 0 && errno == EINTR) continue;
        // Bytes written before the failure stay in the file.
        if (put <= 0) return false;
        done += static_cast<uint32_t>(put);
    }
    return true;
}

int64_t CFile::Seek(int64_t offset, SeekFrom from) {
    if (fd_ < 0) return -1;
    int64_t base = 0;
    if (from == current) {
        base = GetPosition();
    } else if (from == end) {
        base = GetLength();
    }
    if (base < 0) return -1;
    // Overflow-safe: both operands are bounded well inside 64 bits for any real file.
    if ((offset > 0 && base > INT64_MAX - offset)) return -1;
    int64_t target = base + offset;
    if (target < 0) return -1;
    // The window's end itself is a valid target; reads there return 0.
    if (windowed_ && static_cast<uint64_t>(target) > windowSize_) return -1;
    off_t absolute = static_cast<off_t>(target + static_cast<int64_t>(windowStart_));
    if (::lseek(fd_, absolute, SEEK_SET) < 0) return -1;
    return target;
}

int64_t CFile::GetPosition() const {
    if (fd_ < 0) return -1;
    // Moving by 0 just reports the offset.
    off_t pos = ::lseek(fd_, 0, SEEK_CUR);
    if (pos < 0) return -1;
    return static_cast<int64_t>(pos) - static_cast<int64_t>(windowStart_);
}

int64_t CFile::GetLength() const {
    if (fd_ < 0) return -1;
    if (windowed_) return static_cast<int64_t>(windowSize_);
    struct stat st;
    if (::fstat(fd_, &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

bool CFile::Flush() { return fd_ >= 0 && ::fsync(fd_) == 0; }
