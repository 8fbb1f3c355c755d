// A file over a POSIX descriptor, in the shape the game code expects of its file
// object: read, write, seek from a base, length. Two uses need more than a plain
// file:
//  - a packed entry is a window onto its archive: positions count from the
//    entry's first byte, the length is the entry's size, and no read or seek
//    leaves the entry (a broken picture or sound must not read its neighbour);
//  - the save file's descriptor is shared: other code wraps it for a moment
//    without taking it over (the descriptor's own offset is the shared position).
#pragma once

#include <cstdint>
#include <string>

class CFile {
public:
    enum SeekFrom { begin = 0, current = 1, end = 2 };
    enum OpenFlags : unsigned {
        modeRead = 0,
        modeReadWrite = 1,
        modeCreate = 2,  // create when missing, never truncate
    };

    CFile() = default;
    // Wraps a descriptor owned elsewhere; the destructor leaves it open.
    explicit CFile(int descriptor);
    ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Opens close-on-exec; false when the path cannot be opened (or is a folder).
    bool Open(const std::string& path, unsigned flags = modeRead);
    // Restricts the file to [offset, offset + size) and moves to its start; the
    // window must lie inside the file as it is now.
    bool SetWindow(uint64_t offset, uint64_t size);
    void Close();

    bool IsOpen() const { return fd_ >= 0; }
    int GetHandle() const { return fd_; }

    // Bytes read, fewer at the end of the file or window, 0 on error.
    uint32_t Read(void* buffer, uint32_t count);
    // False unless every byte was written; refused on a windowed (packed) file.
    bool Write(const void* buffer, uint32_t count);
    // New position, or -1 (position unchanged) when the target is before the start
    // or, in a window, past its end.
    int64_t Seek(int64_t offset, SeekFrom from);
    int64_t GetPosition() const;
    // The window's size, else the file's size; -1 when closed.
    int64_t GetLength() const;
    // Commits written data to the disk.
    bool Flush();

private:
    int fd_ = -1;
    bool owned_ = false;
    bool windowed_ = false;
    uint64_t windowStart_ = 0;
    uint64_t windowSize_ = 0;
};
