// Reader of one data kind ("GGD", "ISF", "SE", "VOICE", "WMSC", "MIDI", "DATA"): an
// archive file named after the kind, or a folder of loose files of that name. The
// kind is decided once at construction; afterwards both forms offer the same
// operations. Only one entry is open at a time; streaming readers get their own
// descriptor instead (OpenHandle).
//
// Archives, all integers little-endian:
//   sized form:      "TL2MPX10", u32 N, 20 unused bytes, N x {char name[12]; u32 offset;
//                    u32 size}, sorted by case-insensitive name (the lookup relies on it);
//   headerless form: u16 T, T / 16 x {char name[12]; u32 offset}; entry i ends where
//                    entry i + 1 begins, so the last entry only terminates the directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "io/File.h"

class CPackFile {
public:
    struct EntryRecord {
        char name[12];
        uint32_t offset;
        uint32_t size;
    };
    static constexpr int kInvalidHandle = -1;
    static constexpr int kArchiveHeaderless = 1;
    static constexpr int kArchiveSized = 2;
    // The sized form's lookup gives up after this many probes.
    static constexpr int kSizedProbes = 18;

    // folder: the data folder the kind lives in; kindName: the archive or folder name.
    // tag: the kind's usual extension, kept for the picture loaders, unused here.
    CPackFile(const std::string& folder, const char* kindName, const char* tag = "");
    virtual ~CPackFile();
    CPackFile(const CPackFile&) = delete;
    CPackFile& operator=(const CPackFile&) = delete;

    // The entry's file, positioned at its first byte and limited to it; null when it
    // cannot be opened. Unless quiet, a miss shows "%s がオープンできません。".
    CFile* Open(const char* name, int quiet = 0);
    // Never returns bytes past the open entry's end.
    uint32_t Read(void* buffer, uint32_t n);
    // Size of the open entry; -1 when the kind is unusable or nothing is open.
    int64_t GetLength() const;
    // Relative seek inside the open entry; the new position counted from the entry's
    // first byte, -1 when unusable, nothing is open or the target leaves the entry.
    int64_t Seek(int64_t delta);
    void Close();
    // A close-on-exec descriptor of its own, positioned at the entry's first byte
    // (absolute offset entryRecord.offset of the archive, or 0 of the loose file);
    // kInvalidHandle when the entry cannot be opened. The caller closes it.
    int OpenHandle(const char* name);
    // The archive lookup alone, filling entryRecord; false in folder mode.
    bool FindEntry(const char* name);

    bool IsUsable() const { return count >= 0; }
    bool IsFolder() const { return count == 0; }
    int32_t GetCount() const { return count; }
    int32_t GetArchiveType() const { return archiveType; }
    int32_t GetCurrentEntry() const { return currentEntry; }
    const EntryRecord& GetEntryRecord() const { return entryRecord; }
    const std::string& GetPath() const { return path; }
    const std::string& GetTag() const { return tag; }

protected:
    // Name rules shared by all forms: empty names and names that could leave the
    // data folder ('/', '\\', ':' or "..") are refused like a missing entry.
    static bool IsAcceptableName(const char* name);
    // _stricmp-style comparison of a request with a 12-byte directory name; a request
    // without a dot compares with the entry's name up to its first dot.
    static int CompareName(const char* request, const uint8_t* entryName);

    struct Located {
        std::string filePath;  // archive, or the loose file
        uint64_t offset = 0;
        uint64_t size = 0;
        int32_t index = -1;  // directory index, -1 in folder mode
    };
    bool Locate(const char* name, Located& where);
    bool LookupArchive(const char* name, int32_t& index, uint64_t& offset, uint64_t& size) const;
    // The loose file a request means, case-insensitively; empty when none.
    std::string FindLooseFile(const char* name) const;
    void ReportCannotOpen(const char* name) const;
    void ReadDirectory();

    std::string path;  // folder + kind name; a trailing '/' in folder mode
    std::string tag;
    CFile file;
    int32_t count = -1;
    std::vector<uint8_t> directory;
    uint64_t archiveSize = 0;
    int32_t currentEntry = -1;
    int32_t archiveType = 0;
    EntryRecord entryRecord{};
};
