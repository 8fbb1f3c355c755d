// The music stream's file callbacks: parts are entries of the wave-music kind
// "WMSC", opened as descriptors of their own.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "io/PackFile.h"
#include "sound/BgmStream.h"
#include "sound/DSoundMgr.h"

namespace {

bool OpenPart(CPackFile& pack, BgmPartRequest* part) {
    part->handle = pack.OpenHandle(part->name);
    if (part->handle == CPackFile::kInvalidHandle) return false;
    const off_t start = lseek(part->handle, 0, SEEK_CUR);
    struct stat st {};
    if (start < 0 || fstat(part->handle, &st) != 0) return false;
    uint64_t size = static_cast<uint64_t>(st.st_size) - static_cast<uint64_t>(start);
    if (!pack.IsFolder() && pack.FindEntry(part->name)) size = pack.GetEntryRecord().size;
    part->start = static_cast<uint64_t>(start);
    // An archive directory may claim more than the file holds.
    part->end = std::min<uint64_t>(part->start + size, static_cast<uint64_t>(st.st_size));
    return true;
}

bool HasName(const BgmPartRequest* part) { return part && part->name && part->name[0] != '\0'; }

}  // namespace

plat::BOOL OpenBgmFiles(CPackFile* pack, BgmPartRequest* intro, BgmPartRequest* loop) {
    if (!pack || !HasName(loop)) return plat::FALSE;
    if (HasName(intro) && !OpenPart(*pack, intro)) return plat::FALSE;
    return OpenPart(*pack, loop) ? plat::TRUE : plat::FALSE;
}

void CloseBgmFiles(int intro, int loop) {
    if (intro >= 0) close(intro);
    if (loop >= 0) close(loop);
}
