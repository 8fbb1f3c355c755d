// Random and mutated inputs for the two readers of outside files: the archive
// reader and the save file. Nothing may fault (the sanitizer build runs these
// too), and every answer must stay inside what the file holds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "io/PackFile.h"
#include "io/SystemDataFile.h"
#include "platform/Backend.h"
#include "platform/headless/Headless.h"
#include "support/ScratchDir.h"
#include "tools/pack/Packer.h"

namespace {

// Takes the bytes by value, so the caller's seed stays intact for the next round, and the
// generator by reference, so each round draws new values. Empty input is legal in all four cases.
std::vector<uint8_t> Mutate(std::vector<uint8_t> bytes, std::mt19937& rng) {
    std::uniform_int_distribution<int> kind(0, 3);
    switch (kind(rng)) {
        case 0:  // flip a few bytes
            for (int k = 0; k < 4 && !bytes.empty(); ++k) bytes[rng() % bytes.size()] = uint8_t(rng());
            break;
        case 1:  // truncate
            // The remainder is at most size - 1, so at least one byte is always lost.
            bytes.resize(bytes.empty() ? 0 : rng() % bytes.size());
            break;
        case 2:  // patch a 32-bit field with an extreme value
            if (bytes.size() >= 4) {
                // The last start is size - 4, which keeps the four-byte write inside the buffer.
                // Both kinds of value have the top bit set, so they are huge as unsigned and
                // negative as signed numbers.
                size_t at = rng() % (bytes.size() - 3);
                uint32_t v = (rng() & 1) ? 0xFFFFFFFFu : 0x80000000u + (rng() & 0xFFFF);
                for (int k = 0; k < 4; ++k) bytes[at + k] = uint8_t(v >> (8 * k));
            }
            break;
        default:  // pure noise
            bytes.resize(rng() % 512);
            for (auto& b : bytes) b = uint8_t(rng());
            break;
    }
    return bytes;
}

TEST(DataFuzz, ArchiveReaderSurvivesBrokenArchives) {
    plat::UseHeadlessBackend();
    ScratchDir dir;
    std::vector<tlpack::PackEntry> entries;
    // Sizes run from 1 to 105 bytes; none is empty, because the headerless form cannot hold an
    // empty entry.
    for (int i = 0; i < 9; ++i)
        entries.push_back({"E" + std::to_string(i) + ".DAT", std::vector<uint8_t>(i * 13 + 1, uint8_t(i))});
    std::vector<uint8_t> seeds[2];
    std::string error;
    ASSERT_TRUE(tlpack::BuildArchive(entries, tlpack::ArchiveForm::kSized, seeds[0], error));
    ASSERT_TRUE(tlpack::BuildArchive(entries, tlpack::ArchiveForm::kHeaderless, seeds[1], error));
    // In order: a full name, one without its extension, one in lower case, an absent one, one just
    // past the last entry, and the empty string.
    const char* names[] = {"E0.DAT", "E4", "e8.dat", "X", "E9.DAT", ""};

    // A fixed seed makes a failing round come back on the next run.
    std::mt19937 rng(20240601);
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> bytes = Mutate(seeds[round % 2], rng);
        dir.Write("DATA", bytes);
        CPackFile pack(dir.Path(), "DATA");
        for (const char* name : names) {
            // After a mutation either outcome is fine; only the answers of an entry that did open
            // are checked.
            if (pack.Open(name, 1)) {
                int64_t length = pack.GetLength();
                ASSERT_GE(length, 0);
                ASSERT_LE(length, int64_t(bytes.size()));
                // Eight bytes more than the entry holds, so Read has to stop by itself at the
                // entry's end.
                std::vector<uint8_t> buffer(size_t(length) + 8);
                ASSERT_EQ(pack.Read(buffer.data(), uint32_t(buffer.size())), uint64_t(length));
                pack.Seek(-length);
                pack.Close();
            }
            int fd = pack.OpenHandle(name);
            if (fd >= 0) {
                const auto& record = pack.GetEntryRecord();
                // The sum is taken in 64 bits: in 32 bits an offset of 0xFFFFFFF0 plus a size of
                // 0x20 would come out as 0x10 and pass.
                ASSERT_LE(uint64_t(record.offset) + record.size, bytes.size());
                close(fd);
            }
        }
    }
}

TEST(DataFuzz, SaveFileReaderSurvivesBrokenFiles) {
    ScratchDir dir;
    std::vector<uint8_t> seed;
    {
        CSystemDataFile data;
        ASSERT_TRUE(data.Open(dir.File("seed.SAV").c_str()));
        // The test reads the seed back only after this scope has ended, since it counts on the
        // directory edits being in the file by then. The two offsets lie four bytes apart, so the
        // 16-byte ranges asked for below overlap.
        data.directory[3].offset = 7376;
        data.directory[62].offset = 7380;
    }
    seed = dir.Read("seed.SAV");
    seed.resize(7500, 0x11);

    std::mt19937 rng(77);
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint8_t> bytes = Mutate(seed, rng);
        dir.Write("DOZIREDI.SAV", bytes);
        CSystemDataFile data;
        ASSERT_TRUE(data.Open(dir.File("DOZIREDI.SAV").c_str()));
        for (int e = 0; e < CSystemDataFile::kEntryCount; ++e) {
            uint32_t at = data.GetRecordOffset(e, 16);
            // Zero means that no such record is usable. For a file no longer than the header the
            // two checks cannot both hold, so zero is then the only answer that passes.
            if (at) {
                ASSERT_GE(at, CSystemDataFile::kHeaderSize);
                ASSERT_LE(uint64_t(at) + 16, std::max<uint64_t>(bytes.size(), CSystemDataFile::kHeaderSize));
            }
            uint32_t write = data.GetWriteOffset(e);
            ASSERT_GE(write, CSystemDataFile::kHeaderSize);
        }
        // Closed by hand because the file is measured while the object is still in scope. Even a
        // file cut short must end up with a whole header.
        data.Close();
        ASSERT_GE(dir.Read("DOZIREDI.SAV").size(), CSystemDataFile::kHeaderSize);
    }
}

}  // namespace
