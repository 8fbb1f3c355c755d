// The packed-file reader over an archive (sized or headerless, told apart by the
// reader itself) or over a folder holding a loose file. Input: one byte choosing
// the form, one byte giving the length (mod 13) of a requested name that follows,
// then the archive, or the loose file's bytes.
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "io/PackFile.h"
#include "platform/Backend.h"
#include "platform/headless/Headless.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

void ReadEveryWay(CPackFile& pack, const char* name, uint64_t fileSize) {
    if (pack.Open(name, 1)) {
        const int64_t length = pack.GetLength();
        Check(length >= 0 && uint64_t(length) <= fileSize);
        std::vector<uint8_t> buffer(size_t(length) + 8);
        Check(pack.Read(buffer.data(), uint32_t(buffer.size())) == uint64_t(length));
        pack.Seek(-length / 2);
        pack.Read(buffer.data(), 4);
        pack.Seek(int64_t(1) << 40);
        pack.Read(buffer.data(), 4);
        pack.Close();
    }
    const int fd = pack.OpenHandle(name);
    if (fd >= 0) {
        if (!pack.IsFolder()) {
            const auto& record = pack.GetEntryRecord();
            Check(uint64_t(record.offset) + record.size <= fileSize);
        }
        close(fd);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::UseHeadlessBackend();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const bool folderForm = data[0] & 1;
    const size_t nameLength = std::min<size_t>(data[1] % 13, size - 2);
    const std::string requested(reinterpret_cast<const char*>(data + 2), nameLength);
    const uint8_t* body = data + 2 + nameLength;
    const size_t bodySize = size - 2 - nameLength;

    const std::string& folder = fuzzsupport::ScratchFolder() + "/";
    const char* kind = folderForm ? "LOOSE" : "DATA";
    fuzzsupport::WriteScratch(folderForm ? "LOOSE/E1.DAT" : "DATA", body, bodySize);
    CPackFile pack(folder, kind);
    if (folderForm) Check(pack.IsFolder());
    for (const char* name : {"E0.DAT", "E1.DAT", "e1", "E4", "ZZZZZZZZ.ZZZ", "", requested.c_str()})
        ReadEveryWay(pack, name, bodySize);
    return 0;
}
