/*
 * Finds named entries in an archive or in a folder of loose files and opens them as bounded files.
 * The constructor settles the form in count: positive for an archive, 0 for a folder, -1 for
 * neither, and the lookups branch on it. Open and OpenHandle both go through Locate, which asks
 * LookupArchive or FindLooseFile. Open then puts a window on the one shared file member, which
 * Read, Seek and GetLength use until Close or the next Open; OpenHandle hands out a separate
 * descriptor. OpenHandle and FindEntry also overwrite entryRecord.
 */
#include "io/PackFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/MessageBox.h"
#include "platform/Sjis.h"
#include "platform/Types.h"
#include "res/AppText.h"
#include "res/DataStrings.h"

namespace {

constexpr char kMagic[8] = {'T', 'L', '2', 'M', 'P', 'X', '1', '0'};
constexpr uint32_t kSizedHeaderBytes = 32;
constexpr uint32_t kSizedEntryBytes = 20;
constexpr uint32_t kHeaderlessEntryBytes = 16;
constexpr size_t kNameBytes = 12;

// Assembled byte by byte, so neither the alignment of p nor the host's byte order matters.
uint32_t U32At(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

unsigned char Lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// CP932 lead bytes: the byte after one is a trail byte, which may be 0x5C ('\\').
bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// _stricmp of two byte runs.
int CompareRuns(const char* a, size_t aLength, const char* b, size_t bLength) {
    size_t n = std::min(aLength, bLength);
    for (size_t k = 0; k < n; ++k) {
        int d = int(Lower(static_cast<unsigned char>(a[k]))) - int(Lower(static_cast<unsigned char>(b[k])));
        if (d != 0) return d;
    }
    if (aLength == bLength) return 0;
    return aLength < bLength ? -1 : 1;
}

// The part of a name a request without a dot is compared with.
size_t StemLength(const char* name, size_t length) {
    const void* dot = std::memchr(name, '.', length);
    return dot ? static_cast<size_t>(static_cast<const char*>(dot) - name) : length;
}

void ClampToFile(uint64_t fileSize, uint64_t& offset, uint64_t& size) {
    // The offset is limited first so that the subtraction cannot wrap: in a 100-byte file, offset
    // 90 and size 20 give 10 bytes, and offset 150 gives an empty range at 100.
    offset = std::min(offset, fileSize);
    size = std::min(size, fileSize - offset);
}

}  // namespace

CPackFile::CPackFile(const std::string& folder, const char* kindName, const char* tag) : tag(tag ? tag : "") {
    path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    path += kindName ? kindName : "";
    ReadDirectory();
    // An archive that cannot be read leaves -1; a directory of that name then turns the object
    // into folder mode. The added slash lets FindLooseFile append a name directly to path.
    if (count < 0) {
        struct stat st;
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            count = 0;
            path += '/';
        }
    }
    std::memset(&entryRecord, 0, sizeof entryRecord);
    currentEntry = -1;
}

CPackFile::~CPackFile() { file.Close(); }

void CPackFile::ReadDirectory() {
    // Unusable until proven otherwise: each early return below leaves -1, and count is set last,
    // once the whole directory is in memory.
    count = -1;
    CFile archive;
    if (!archive.Open(path)) return;
    int64_t length = archive.GetLength();
    if (length < 0) return;
    archiveSize = static_cast<uint64_t>(length);

    uint8_t header[kSizedHeaderBytes] = {};
    uint32_t got = archive.Read(header, sizeof header);
    archiveType = (got >= sizeof kMagic && std::memcmp(header, kMagic, sizeof kMagic) == 0)
                      ? kArchiveSized
                      : kArchiveHeaderless;
    uint64_t entries = 0;
    uint64_t directoryStart = 0;
    uint64_t directoryBytes = 0;
    if (archiveType == kArchiveSized) {
        if (got < kSizedHeaderBytes) return;
        entries = U32At(header + 8);
        directoryStart = kSizedHeaderBytes;
        directoryBytes = entries * kSizedEntryBytes;
    } else {
        if (got < 2) return;
        // The length is in bytes: 48 means three entries, of which two can be files and the third
        // only ends the second.
        directoryBytes = uint64_t(header[0]) | (uint64_t(header[1]) << 8);
        entries = directoryBytes / kHeaderlessEntryBytes;
        directoryStart = 2;
    }
    // The count is a field of the file: it must fit the file before anything is
    // allocated for it, and it must fit the signed count of entries.
    if (entries == 0 || entries > INT32_MAX) return;
    if (directoryStart + directoryBytes > archiveSize) return;
    std::vector<uint8_t> bytes(static_cast<size_t>(directoryBytes));
    if (archive.Seek(static_cast<int64_t>(directoryStart), CFile::begin) < 0) return;
    // A directory too long for the 32-bit count is cut by the cast, and the comparison with the
    // full length then refuses it.
    if (archive.Read(bytes.data(), static_cast<uint32_t>(directoryBytes)) != directoryBytes) return;
    directory = std::move(bytes);
    count = static_cast<int32_t>(entries);
}

bool CPackFile::IsAcceptableName(const char* name) {
    if (!name || !*name) return false;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
        // A trail byte is stepped over unchecked, since 0x5C there is part of a character and not
        // a separator.
        if (IsLeadByte(*p)) {
            if (!p[1]) return false;  // a cut double-byte character
            ++p;
            continue;
        }
        if (*p == '/' || *p == '\\' || *p == ':') return false;
        if (*p == '.' && p[1] == '.') return false;
    }
    return true;
}

int CPackFile::CompareName(const char* request, const uint8_t* entryName) {
    const char* candidate = reinterpret_cast<const char*>(entryName);
    // A name that fills all 12 bytes has no terminator, so its length must be bounded.
    size_t candidateLength = strnlen(candidate, kNameBytes);
    size_t requestLength = std::strlen(request);
    // Request "BG01" thus equals entry "BG01.GGD", while request "BG01.GGD" has to match in full.
    if (!std::memchr(request, '.', requestLength)) candidateLength = StemLength(candidate, candidateLength);
    return CompareRuns(request, requestLength, candidate, candidateLength);
}

bool CPackFile::LookupArchive(const char* name, int32_t& index, uint64_t& offset, uint64_t& size) const {
    if (count <= 0 || !IsAcceptableName(name)) return false;
    const int64_t n = count;
    if (archiveType == kArchiveSized) {
        // A fixed-rule binary search: the step never falls below 1, so near the goal
        // it walks one entry per probe, and gives up after kSizedProbes probes.
        int64_t step = n;
        int64_t i = 0;
        int last = 0;
        for (int probe = 0; probe < kSizedProbes; ++probe) {
            // With n = 5 the steps are 3, 2, 1, 1: the first probe is entry 3, a smaller name goes
            // to 1, then to 0 or 2. A larger one goes to 5, which the clamp brings back to 4.
            step = (step + 1) / 2;
            i = last < 0 ? i - step : i + step;
            i = std::clamp<int64_t>(i, 0, n - 1);
            const uint8_t* entry = directory.data() + i * kSizedEntryBytes;
            last = CompareName(name, entry);
            if (last == 0) {
                index = static_cast<int32_t>(i);
                offset = U32At(entry + 12);
                size = U32At(entry + 16);
                ClampToFile(archiveSize, offset, size);
                return true;
            }
        }
        return false;
    }
    // Headerless: the last entry only terminates the directory, and an entry is a
    // file only when the next one begins after it.
    for (int64_t i = 0; i + 1 < n; ++i) {
        const uint8_t* entry = directory.data() + i * kHeaderlessEntryBytes;
        uint32_t begin = U32At(entry + 12);
        // The loop bound i + 1 < n keeps this read of the next entry inside the directory. Among
        // equal names the first with a non-empty range wins.
        uint32_t end = U32At(entry + kHeaderlessEntryBytes + 12);
        if (end <= begin || CompareName(name, entry) != 0) continue;
        index = static_cast<int32_t>(i);
        offset = begin;
        size = end - begin;
        ClampToFile(archiveSize, offset, size);
        return true;
    }
    return false;
}

std::string CPackFile::FindLooseFile(const char* name) const {
    if (count != 0 || !IsAcceptableName(name)) return {};
    const size_t requestLength = std::strlen(name);
    const bool wholeName = std::memchr(name, '.', requestLength) != nullptr;
    DIR* folder = ::opendir(path.c_str());
    if (!folder) return {};
    // Case-insensitive, the first match in sorted order (ties broken bytewise) so
    // that "NAME" without a dot is deterministic.
    std::string best;
    while (const dirent* item = ::readdir(folder)) {
        const char* found = item->d_name;
        size_t length = std::strlen(found);
        size_t compared = wholeName ? length : StemLength(found, length);
        if (CompareRuns(name, requestLength, found, compared) != 0) continue;
        struct stat st;
        if (::stat((path + found).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (!best.empty()) {
            int order = CompareRuns(found, length, best.data(), best.size());
            // For "bg", "BG.PNG" and "bg.bmp" both match and "bg.bmp" is kept, whatever order
            // readdir gives; "A.X" beats "a.x" by its bytes.
            if (order > 0 || (order == 0 && best.compare(found) < 0)) continue;
        }
        best = found;
    }
    ::closedir(folder);
    return best.empty() ? std::string() : path + best;
}

bool CPackFile::Locate(const char* name, Located& where) {
    if (count > 0) {
        where.filePath = path;
        return LookupArchive(name, where.index, where.offset, where.size);
    }
    if (count == 0) {
        where.filePath = FindLooseFile(name);
        where.index = -1;
        where.offset = 0;
        where.size = 0;  // the file's length, measured once it is open
        return !where.filePath.empty();
    }
    return false;
}

void CPackFile::ReportCannotOpen(const char* name) const {
    const std::string& format = plat::Sjis(res::data::kCannotOpen);
    std::string text = format;
    size_t at = format.find("%s");
    if (at != std::string::npos) text.replace(at, 2, name ? name : "");
    plat::MessageBox(text, plat::Sjis(res::app::kTitle), plat::MB_OK | plat::MB_ICONHAND);
}

// The returned pointer is the file member itself: it stays owned here and the next Open or Close
// ends its use, so the caller must not delete it.
CFile* CPackFile::Open(const char* name, int quiet) {
    Close();
    Located where;
    bool opened = Locate(name, where) && file.Open(where.filePath);
    if (opened) {
        // A loose file's size is known only now that it is open; a failed measurement counts as 0.
        uint64_t size =
            where.index < 0 ? static_cast<uint64_t>(std::max<int64_t>(file.GetLength(), 0)) : where.size;
        // A loose file gets a window over its whole length too, so Seek keeps to the same bounds
        // in both forms.
        opened = file.SetWindow(where.offset, size);
    }
    if (!opened) {
        file.Close();
        if (!quiet) ReportCannotOpen(name);
        return nullptr;
    }
    currentEntry = where.index;
    return &file;
}

uint32_t CPackFile::Read(void* buffer, uint32_t n) {
    if (count < 0) return 0;
    return file.Read(buffer, n);
}

int64_t CPackFile::GetLength() const {
    if (count < 0 || !file.IsOpen()) return -1;
    return file.GetLength();
}

int64_t CPackFile::Seek(int64_t delta) {
    if (count < 0 || !file.IsOpen()) return -1;
    return file.Seek(delta, CFile::current);
}

void CPackFile::Close() {
    if (count < 0) return;
    file.Close();
    currentEntry = -1;
}

// Leaves the file member and currentEntry alone, so an entry opened with Open stays usable beside
// the descriptor. The descriptor itself has no window: in an archive, reads run on into the next
// entry unless the caller stops after entryRecord.size bytes.
int CPackFile::OpenHandle(const char* name) {
    Located where;
    if (!Locate(name, where)) {
        std::memset(&entryRecord, 0, sizeof entryRecord);
        return kInvalidHandle;
    }
    int fd = ::open(where.filePath.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    bool ok = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        uint64_t fileSize = static_cast<uint64_t>(st.st_size);
        if (where.index < 0) where.size = fileSize;
        // archiveSize dates from construction, so the range is limited again to the file's present
        // size.
        ClampToFile(fileSize, where.offset, where.size);
        ok = ::lseek(fd, static_cast<off_t>(where.offset), SEEK_SET) == static_cast<off_t>(where.offset);
    }
    if (!ok) {
        if (fd >= 0) ::close(fd);
        std::memset(&entryRecord, 0, sizeof entryRecord);
        return kInvalidHandle;
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    std::memset(&entryRecord, 0, sizeof entryRecord);
    if (where.index >= 0) {
        size_t stride = archiveType == kArchiveSized ? kSizedEntryBytes : kHeaderlessEntryBytes;
        std::memcpy(entryRecord.name, directory.data() + where.index * stride, kNameBytes);
    } else {
        // This stores the requested name, not the spelling on disk; with 12 bytes or more the
        // field has no terminator.
        std::strncpy(entryRecord.name, name, kNameBytes);
    }
    entryRecord.offset = static_cast<uint32_t>(where.offset);
    entryRecord.size = static_cast<uint32_t>(where.size);
    return fd;
}

bool CPackFile::FindEntry(const char* name) {
    int32_t index = -1;
    uint64_t offset = 0;
    uint64_t size = 0;
    // Cleared before the lookup, so a miss leaves an all-zero record.
    std::memset(&entryRecord, 0, sizeof entryRecord);
    if (!LookupArchive(name, index, offset, size)) return false;
    size_t stride = archiveType == kArchiveSized ? kSizedEntryBytes : kHeaderlessEntryBytes;
    std::memcpy(entryRecord.name, directory.data() + index * stride, kNameBytes);
    entryRecord.offset = static_cast<uint32_t>(offset);
    entryRecord.size = static_cast<uint32_t>(size);
    return true;
}
