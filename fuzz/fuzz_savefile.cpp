// The save file reader: the whole input is the save file on disk. Every offset the
// reader hands out must lie inside the file or past its header.
#include <algorithm>
#include <cstdlib>

#include "FuzzSupport.h"
#include "io/SystemDataFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzzsupport::WriteScratch(CSystemDataFile::kFileName, data, size);
    CSystemDataFile save;
    if (!save.Open(path.c_str())) return 0;
    const uint64_t fileSize = std::max<uint64_t>(size, CSystemDataFile::kHeaderSize);
    for (int entry = 0; entry < CSystemDataFile::kEntryCount; ++entry) {
        for (uint64_t recordSize : {uint64_t(1), uint64_t(16), uint64_t(21000), uint64_t(1) << 33}) {
            const uint32_t at = save.GetRecordOffset(entry, recordSize);
            if (at && (at < CSystemDataFile::kHeaderSize || at + recordSize > fileSize)) std::abort();
        }
        if (save.GetWriteOffset(entry) < CSystemDataFile::kHeaderSize) std::abort();
        save.GetPlacementOffset(entry, 21000);
        save.NextRecordAfter(entry, save.directory[entry].offset);
    }
    save.Close();
    return 0;
}
