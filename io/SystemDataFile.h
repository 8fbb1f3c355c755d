// The save file "DOZIREDI.SAV" in data folder 0: a fixed header (the system block
// of persistent system settings and the directory of 63 record offsets) followed
// by records. A record is never rewritten in place: a new one goes to free space
// and the directory entry is switched to it (see GetPlacementOffset).
//
//   0     3344  system block
//   3344  4032  directory: 63 x {u32 record offset, 0 = none; 60 zero bytes}
//   7376  ...   records (slots 0-59, extra flag area 60, extra variable area 61,
//               already-read flags 62)
//
// The file stays open, locked against a second running game, for the whole run;
// the in-memory blocks are the ones everybody reads and writes, and they reach the
// disk when a record is written and at close. Without a file (it could not be
// opened) every operation is harmless: saves fail, loads see no records.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

static_assert(std::endian::native == std::endian::little, "the blocks are kept in their on-disk byte order");

struct SystemBlock {
    static constexpr int kOptionPages = 5;
    static constexpr int kOptionGroups = 6;
    static constexpr int kOptionControls = 24;
    static constexpr int kVoiceFlagCount = 255;
    // What the options screen can set; a file's bytes are held to these on reading.
    static constexpr uint8_t kMaxAutoSpeed = 26;
    static constexpr uint8_t kMaxEffectSpeed = 100;

    uint32_t headerSize;  // 7376
    uint32_t entryCount;  // 63
    // Option values, -1 = not set: (page x 6 + group) x 24 + control.
    int32_t optionValues[kOptionPages * kOptionGroups * kOptionControls];
    uint8_t autoSpeed;           // factor of the auto mode's wait per page
    uint8_t effectSpeed;         // 0..100: timed effects shortened by this percentage
    uint8_t optionSwitchA;       // copied into script variable 21 after a load
    uint8_t skipButtonKind;      // non-zero: the skip button runs the already-read skip
    uint8_t optionSwitchB;       // copied into script variable 19 after a load
    uint8_t quickWithoutAsking;  // quick save and load without confirmation
    uint8_t reserved[194];
    uint8_t voiceFlags[kVoiceFlagCount];  // by character number mod 255; bit 1 = voice on
    uint8_t reserved2;
};
static_assert(sizeof(SystemBlock) == 3344);
static_assert(offsetof(SystemBlock, autoSpeed) == 2888);
static_assert(offsetof(SystemBlock, quickWithoutAsking) == 2893);
static_assert(offsetof(SystemBlock, voiceFlags) == 3088);

struct SlotDirEntry {
    uint32_t offset;  // 0 = no record
    uint8_t reserved[60];
};
static_assert(sizeof(SlotDirEntry) == 64);

class CSystemDataFile {
public:
    static constexpr const char* kFileName = "DOZIREDI.SAV";
    static constexpr uint32_t kBlockBytes = sizeof(SystemBlock);
    static constexpr int kEntryCount = 63;
    static constexpr uint32_t kDirectoryBytes = kEntryCount * sizeof(SlotDirEntry);
    static constexpr uint32_t kHeaderSize = kBlockBytes + kDirectoryBytes;  // 7376
    static constexpr int kSlotCount = 60;
    static constexpr int kExtraFlagEntry = 60;
    static constexpr int kExtraVariableEntry = 61;
    static constexpr int kReadFlagsEntry = 62;
    // Everything in a save-slot record besides its flags and variables: save time 16,
    // thumbnail 20776, game info 160, trailing 48.
    static constexpr int64_t kSlotFixedBytes = 21000;

    CSystemDataFile();
    virtual ~CSystemDataFile();
    CSystemDataFile(const CSystemDataFile&) = delete;
    CSystemDataFile& operator=(const CSystemDataFile&) = delete;

    // Opens (creating when missing) read/write, close-on-exec, with an exclusive
    // lock. A new file gets its defaults written in full at once. False, and no
    // file, when it cannot be opened or another game holds it.
    bool Open(const char* path);
    // Writes both blocks back, flushed to the disk, and closes.
    void Close();
    bool IsOpen() const { return file >= 0; }
    // The descriptor other code wraps in a CFile (not taking it over); -1 without a file.
    int GetHandle() const { return file; }
    const char* GetPath() const { return path; }

    // Both blocks at offset 0, each flushed; false without a file or on a write error.
    bool WriteHeader();
    int64_t GetFileLength() const;
    // The offset of a record of recordSize bytes at directory entry `entry`, or 0 when
    // the entry is empty, lies in the header, or the record does not fit in the file.
    uint32_t GetRecordOffset(int entry, uint64_t recordSize) const;
    // Reads `size` bytes from `at` bytes into the entry's record; false unless they lie
    // inside the file (an empty or damaged entry reads nothing).
    bool ReadRecord(int entry, uint64_t at, void* buffer, size_t size) const;

    // Sizes of the records whose length the file does not hold, as the running game
    // reads them: every save slot's record (the slots share one size) and the read
    // flags. 0 = not known: such a record reaches up to the next record or the file's
    // end. The extra areas (entries 60 and 61) are sized from their own counts.
    struct RecordSizes {
        uint64_t slot = 0;
        uint64_t readFlags = 0;
    };
    // Records are never rewritten in place. A new record of an entry is written where
    // GetPlacementOffset says (a place no record of the directory covers: the entry's
    // present record is kept, every other one too), flushed, and only then does
    // SetRecordOffset switch the entry to it. Killed at any moment, the entry names
    // its old record or its new one, whole, and no other record was touched. The
    // place the old record held is free from then on and taken by a later record, so
    // the file grows by one record at most beyond the records it holds.
    //
    // The lowest such place behind the header for `bytes` bytes; 0 without a file or
    // when it would lie past 4 GiB (offsets are u32 on disk).
    uint32_t GetPlacementOffset(int entry, uint64_t bytes, const RecordSizes& sizes) const;
    // The same with every slot and read-flag length unknown.
    uint32_t GetPlacementOffset(int entry, uint64_t bytes) const;
    // Behind every record and the file's end (never inside the header): a place that
    // is free for a record of any size. 0 without a file.
    uint32_t GetWriteOffset(int entry) const;
    // The first record of an entry other than `entry` at or behind `offset`
    // (UINT64_MAX when there is none).
    uint64_t NextRecordAfter(int entry, uint32_t offset) const;
    // Points the entry at `offset`: the system block is written and flushed, then the
    // entry's own four bytes (they never cross a page, so they land whole or not at
    // all), flushed. When that write fails the entry keeps its old offset.
    bool SetRecordOffset(int entry, uint32_t offset);

    // "<data folder 0>DOZIREDI.SAV" into the zero-filled buffer, cut to size - 1
    // characters; the length copied.
    static size_t GetSaveFilePath(const std::string& folder, char* buffer, size_t size);
    // Bytes of one save-slot record for the given flag and variable counts, x 60 with all.
    static int64_t GetSaveSlotSize(int32_t flagCount, int32_t variableCount, bool all);
    // 7376 from the file's header, else 4.
    static uint32_t GetSaveHeaderSize(bool fromFile) { return fromFile ? kHeaderSize : 4; }

    SystemBlock block;
    SlotDirEntry directory[kEntryCount];

private:
    void SetDefaults();
    // The byte range [first, second) the entry's record covers (first = 0: none).
    std::pair<uint64_t, uint64_t> RecordExtent(int entry, const RecordSizes& sizes, int64_t length) const;

    int file = -1;
    char path[260] = {};
};
