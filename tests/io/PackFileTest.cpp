/*
 * Checks the archive reader against archives that the packer builds or that are laid out by hand,
 * and the packer's own refusals. The reader tests write their bytes into a scratch folder first
 * and then construct a reader on that folder and name, because the reader judges what it finds
 * when it is constructed. From there an entry is opened by name, measured, read in small pieces
 * and closed, or handed out as a plain file descriptor. The fixture resets the headless backend
 * before each of its tests, since that backend collects the message boxes some of them count.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "io/PackFile.h"
#include "platform/Backend.h"
#include "platform/Sjis.h"
#include "platform/Types.h"
#include "platform/headless/Headless.h"
#include "support/ScratchDir.h"
#include "tools/pack/Packer.h"

namespace {

using tlpack::ArchiveForm;

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::vector<uint8_t> MakeArchive(const std::vector<tlpack::PackEntry>& entries, ArchiveForm form) {
    std::vector<uint8_t> out;
    std::string error;
    // EXPECT rather than ASSERT, because a fatal gtest assertion can only stand in a function
    // returning void. After a failure the caller goes on with whatever the packer left in the
    // buffer.
    EXPECT_TRUE(tlpack::BuildArchive(entries, form, out, error)) << error;
    return out;
}

void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    // Least significant byte first. at() throws when the field would run past the end, so a wrong
    // position fails the test instead of damaging memory.
    for (int k = 0; k < 4; ++k) bytes.at(at + k) = uint8_t(v >> (8 * k));
}

// Reads the whole open entry through the reader.
std::string ReadEntry(CPackFile& pack) {
    std::string out;
    // Seven bytes is less than the longer entries, so they take several reads: "picture-bg01"
    // arrives as 7 and then 5 bytes, and the next read returns 0 and ends the loop. Reading starts
    // at the current position, which the seek test uses to fetch only a tail.
    char chunk[7];
    for (uint32_t got; (got = pack.Read(chunk, sizeof chunk)) > 0;) out.append(chunk, got);
    return out;
}

class PackFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::UseHeadlessBackend();
        plat::headless::Reset();
    }
    // Chosen for the lookup: a name without an extension, two names where one's stem begins the
    // other's, and one of twelve characters, the longest the packer accepts.
    const std::vector<tlpack::PackEntry> kEntries = {
        {"START.ISF", Bytes("scenario")}, {"BG01.GGD", Bytes("picture-bg01")},
        {"TITLE", Bytes("no extension")}, {"A_B.X", Bytes("underscore")},
        {"A.X", Bytes("plain")},          {"ZZZZZZZZ.ZZZ", Bytes("twelve")},
    };
    ScratchDir dir;
};

TEST_F(PackFileTest, LooksUpNamesInBothArchiveForms) {
    struct Case {
        const char* request;
        const char* content;  // null: not found
    };
    // A request without an extension matches the stem, whatever the entry's extension is: "START"
    // finds START.ISF though the reader is built with "GGD". A given extension must match, a mere
    // beginning such as "BG0" does not count, and "A" must yield A.X and not A_B.X. Requests with
    // path characters are refused even if their last part exists.
    const Case cases[] = {
        {"START.ISF", "scenario"},
        {"START", "scenario"},
        {"START.BIN", nullptr},
        {"start.isf", "scenario"},
        {"bg01.ggd", "picture-bg01"},
        {"BG01", "picture-bg01"},
        {"BG0", nullptr},
        {"BG01.GGDX", nullptr},
        {"TITLE", "no extension"},
        {"title.x", nullptr},
        {"A", "plain"},
        {"A_B", "underscore"},
        {"ZZZZZZZZ.ZZZ", "twelve"},
        {"ZZZZZZZZ", "twelve"},
        {"../BG01.GGD", nullptr},
        {"BG01/", nullptr},
        {"x\\BG01.GGD", nullptr},
        {"C:BG01.GGD", nullptr},
        {"", nullptr},
    };
    for (ArchiveForm form : {ArchiveForm::kSized, ArchiveForm::kHeaderless}) {
        dir.Write("GGD", MakeArchive(kEntries, form));
        CPackFile pack(dir.Path(), "GGD", "GGD");
        ASSERT_EQ(pack.GetCount(), form == ArchiveForm::kSized ? 6 : 7);  // headerless: plus the terminator
        // An empty entry cannot exist in the headerless form, whose sizes are the
        // differences of offsets that must grow.
        dir.Write("EMPTY", MakeArchive({{"EMPTY.DAT", {}}}, ArchiveForm::kSized));
        ASSERT_EQ(pack.GetArchiveType(),
                  form == ArchiveForm::kSized ? CPackFile::kArchiveSized : CPackFile::kArchiveHeaderless);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.request) + (form == ArchiveForm::kSized ? " sized" : " headerless"));
            CFile* file = pack.Open(c.request, 1);
            // Fatal, so that a wrong hit or miss never reaches the lines below, which use the
            // content pointer.
            ASSERT_EQ(file != nullptr, c.content != nullptr);
            if (!file) continue;
            EXPECT_EQ(pack.GetLength(), int64_t(std::string(c.content).size()));
            EXPECT_GE(pack.GetCurrentEntry(), 0);
            EXPECT_EQ(ReadEntry(pack), c.content);  // never runs into the next entry
            pack.Close();
            // Closing puts the reader back to the state of having no entry, where both queries
            // answer -1.
            EXPECT_EQ(pack.GetCurrentEntry(), -1);
            EXPECT_EQ(pack.GetLength(), -1);
        }
    }
    CPackFile empty(dir.Path(), "EMPTY");
    // Opening an empty entry succeeds and gives length 0, which a caller can tell from the -1 of a
    // reader with nothing open.
    ASSERT_NE(empty.Open("EMPTY", 1), nullptr);
    EXPECT_EQ(empty.GetLength(), 0);
    EXPECT_TRUE(plat::headless::MessageBoxes().empty());  // quiet opens say nothing
}

TEST_F(PackFileTest, SizedLookupReachesEveryEntryOfSortedArchives) {
    // From a single entry up to 1000, with odd and even counts, so that a search going wrong at
    // either end of the directory shows up.
    for (int n : {1, 2, 3, 5, 17, 100, 1000}) {
        std::vector<tlpack::PackEntry> entries;
        for (int i = 0; i < n; ++i) {
            // Mixed case and a '_' so the order depends on case-insensitive sorting.
            std::string name = (i % 2 ? "f_" : "F") + std::to_string(i * 7919 % 10007) + ".Bin";
            // The factor 7919 and the prime 10007 share no divisor, so the numbers are all
            // different for these counts but come out of order: 0, 7919, 5831 and so on. The
            // packer refuses duplicate names. Storing the name as content exposes a lookup that
            // lands on the wrong entry.
            entries.push_back({name, Bytes(name)});
        }
        dir.Write("DATA", MakeArchive(entries, ArchiveForm::kSized));
        CPackFile pack(dir.Path(), "DATA");
        for (const auto& e : entries) {
            ASSERT_NE(pack.Open(e.name.c_str(), 1), nullptr) << n << " " << e.name;
            EXPECT_EQ(ReadEntry(pack), e.name);
            pack.Close();
        }
        // "0" sorts before all the entries and "zzzz.bin" behind them, while "F" and "f_.bin" are
        // only beginnings of names and "F1.BIN2" has an extension one character too long.
        for (const char* missing : {"F", "0", "zzzz.bin", "f_.bin", "F1.BIN2"}) {
            EXPECT_EQ(pack.Open(missing, 1), nullptr) << n << " " << missing;
        }
    }
}

TEST_F(PackFileTest, UnusableKindsRefuseEverything) {
    std::vector<uint8_t> sized = MakeArchive(kEntries, ArchiveForm::kSized);
    std::vector<uint8_t> absurd = sized;
    // The entry count sits at byte 8. This value is -1 when read as a signed number.
    PutU32(absurd, 8, 0xFFFFFFFFu);
    std::vector<uint8_t> large = sized;
    // Positive even as a signed number, but at 20 bytes a record the directory would need far more
    // than the file holds. In 32 bits that product wraps to 0xFFFFFFEC, so a check made on the
    // wrapped value could be fooled.
    PutU32(large, 8, 0x7FFFFFFFu);
    // The first two bytes announce a directory of 64 bytes in a file of four.
    std::vector<uint8_t> headerlessTooLong = {0x40, 0x00, 'A', 0};
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The cut directory ends inside the last record: six records need 32 + 120 = 152 bytes and 142
    // are kept. The headerless case announces 15 bytes, one less than an entry takes.
    const Case cases[] = {
        {"empty file", {}},
        {"one byte", {0x10}},
        {"header cut short", std::vector<uint8_t>(sized.begin(), sized.begin() + 20)},
        {"directory cut short", std::vector<uint8_t>(sized.begin(), sized.begin() + 32 + 20 * 5 + 10)},
        {"absurd count", absurd},
        {"count past the file", large},
        {"zero count", std::vector<uint8_t>{'T', 'L', '2', 'M', 'P', 'X', '1', '0', 0, 0, 0, 0, 0, 0, 0, 0,
                                            0,   0,   0,   0,   0,   0,   0,   0,   0, 0, 0, 0, 0, 0, 0, 0}},
        {"headerless under one entry", {0x0F, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"headerless directory past the file", headerlessTooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.Write("SE", c.bytes);
        CPackFile pack(dir.Path(), "SE");
        EXPECT_FALSE(pack.IsUsable());
        EXPECT_EQ(pack.Open("A.X", 1), nullptr);
        EXPECT_EQ(pack.GetLength(), -1);
        // Even a seek that moves nowhere fails here, because 0 would be a valid position in an
        // open entry.
        EXPECT_EQ(pack.Seek(0), -1);
        EXPECT_EQ(pack.OpenHandle("A.X"), CPackFile::kInvalidHandle);
        EXPECT_FALSE(pack.FindEntry("A.X"));
        char buffer[4];
        EXPECT_EQ(pack.Read(buffer, 4), 0u);
        // Closing must be harmless when nothing was ever opened.
        pack.Close();
    }
    CPackFile missing(dir.Path(), "VOICE");
    EXPECT_FALSE(missing.IsUsable());
}

TEST_F(PackFileTest, MissesShowTheCannotOpenMessageUnlessQuiet) {
    dir.Write("GGD", MakeArchive(kEntries, ArchiveForm::kSized));
    CPackFile pack(dir.Path(), "GGD");
    // A second argument of 0 asks for the message and 1 suppresses it. Three opens miss in this
    // test, one of them quietly, so two boxes are expected, in the order of the calls.
    EXPECT_EQ(pack.Open("BG99", 0), nullptr);
    CPackFile unusable(dir.Path(), "NONE");
    EXPECT_EQ(unusable.Open("x.gg1", 1), nullptr);
    EXPECT_EQ(unusable.Open("x.gg1", 0), nullptr);
    const auto& boxes = plat::headless::MessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    // The text names the request exactly as it was passed, with no extension added and no change
    // of case, encoded in code page 932.
    EXPECT_EQ(boxes[0].textCp932, plat::Sjis("BG99 がオープンできません。"));
    EXPECT_EQ(boxes[0].flags & plat::MB_ICONHAND, plat::MB_ICONHAND);
    EXPECT_EQ(boxes[1].textCp932, plat::Sjis("x.gg1 がオープンできません。"));
}

TEST_F(PackFileTest, HeaderlessTerminatorAndBrokenOffsets) {
    // Directory of four 16-byte entries: A (offset 66), B (offset 66, so A is empty
    // and invalid), C (offset 70) and the terminator named "D" at offset 1000, past
    // the file's end.
    std::vector<uint8_t> bytes(2 + 64, 0);
    // The directory's length in bytes, low byte first; the high byte is already zero. With the two
    // length bytes in front, the data starts at 66.
    bytes[0] = 64;
    const char* names[] = {"A", "B", "C", "D"};
    const uint32_t offsets[] = {66, 66, 70, 1000};
    for (int i = 0; i < 4; ++i) {
        // Each entry is a name in 12 bytes followed by a four-byte offset.
        bytes[2 + 16 * i] = uint8_t(names[i][0]);
        PutU32(bytes, 2 + 16 * i + 12, offsets[i]);
    }
    // The file ends at 76. B runs from 66 to 70, which is 4 bytes. C would run from 70 to 1000,
    // but only 76 - 70 = 6 bytes exist.
    for (char c : std::string("bbbbcccccc")) bytes.push_back(uint8_t(c));
    dir.Write("DATA", bytes);
    CPackFile pack(dir.Path(), "DATA");
    ASSERT_TRUE(pack.IsUsable());
    EXPECT_EQ(pack.Open("A", 1), nullptr);
    ASSERT_NE(pack.Open("B", 1), nullptr);
    EXPECT_EQ(ReadEntry(pack), "bbbb");
    // Opened while B is still open: a new open replaces the previous entry without a Close in
    // between.
    ASSERT_NE(pack.Open("C", 1), nullptr);
    EXPECT_EQ(pack.GetLength(), 6);  // clamped to the file
    EXPECT_EQ(ReadEntry(pack), "cccccc");
    EXPECT_EQ(pack.Open("D", 1), nullptr);  // the terminator is not a file
}

TEST_F(PackFileTest, SeekStaysInsideTheEntry) {
    dir.Write("GGD", MakeArchive(kEntries, ArchiveForm::kSized));
    CPackFile pack(dir.Path(), "GGD");
    EXPECT_EQ(pack.Seek(1), -1);  // nothing open
    CFile* file = pack.Open("BG01", 1);
    ASSERT_NE(file, nullptr);
    char head[7] = {};
    ASSERT_EQ(pack.Read(head, 7), 7u);
    // Seek moves relative to the current position and returns the new one, counted from the
    // entry's start. A move that would leave the entry returns -1 and changes nothing, which is
    // why the next steps still count from 0 and then from 12, the entry's end.
    EXPECT_EQ(pack.Seek(-7), 0);  // rewinding by what was read
    EXPECT_EQ(pack.Seek(-1), -1);
    EXPECT_EQ(pack.Seek(12), 12);
    EXPECT_EQ(pack.Seek(1), -1);
    EXPECT_EQ(pack.Read(head, 7), 0u);
    // The returned file and the reader share one position: this seek goes to 12 - 5 = 7, and the
    // read through the reader then continues behind "picture".
    EXPECT_EQ(file->Seek(-5, CFile::end), 7);
    EXPECT_EQ(ReadEntry(pack), "-bg01");
    EXPECT_FALSE(file->Write("x", 1));
}

TEST_F(PackFileTest, HandlesArePositionedAtTheEntryAndOutliveOtherOpens) {
    for (ArchiveForm form : {ArchiveForm::kSized, ArchiveForm::kHeaderless}) {
        dir.Write("WMSC", MakeArchive(kEntries, form));
        CPackFile pack(dir.Path(), "WMSC", "ogg");
        int fd = pack.OpenHandle("bg01");
        ASSERT_GE(fd, 0);
        // Copied on purpose, since later lookups change what the reader reports; the miss at the
        // end of the loop sets the offset to 0.
        const CPackFile::EntryRecord record = pack.GetEntryRecord();
        // The length is bounded because a name of twelve characters may leave no room for a
        // terminator.
        EXPECT_EQ(std::string(record.name, strnlen(record.name, 12)), "BG01.GGD");
        EXPECT_EQ(record.size, 12u);
        // A seek by 0 only reports the position. The descriptor belongs to the whole archive file,
        // so it stands at the entry's offset and not at 0.
        EXPECT_EQ(lseek(fd, 0, SEEK_CUR), off_t(record.offset));
        EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);

        // The descriptor must have a file position of its own. If it shared the reader's, this
        // open would move it and the read below would return other bytes.
        ASSERT_NE(pack.Open("START", 1), nullptr);  // another entry, then closed
        pack.Close();
        char buffer[12];
        ASSERT_EQ(read(fd, buffer, 12), 12);
        EXPECT_EQ(std::string(buffer, 12), "picture-bg01");
        close(fd);

        // Looking an entry up fills the record without opening anything. "no extension" is also 12
        // bytes long.
        EXPECT_TRUE(pack.FindEntry("TITLE"));
        EXPECT_EQ(pack.GetEntryRecord().size, 12u);
        EXPECT_EQ(pack.OpenHandle("NOPE"), CPackFile::kInvalidHandle);
        EXPECT_EQ(pack.GetEntryRecord().offset, 0u);
    }
}

TEST_F(PackFileTest, FolderModeMatchesFilesCaseInsensitively) {
    // Folders whose names look like entries: one beside a real file with the same stem, one alone.
    // Neither may be opened as a file.
    dir.MakeFolder("GGD/BG01.OLD");
    dir.MakeFolder("GGD/BG02.OLD");
    dir.Write("GGD/BG01.GGD", std::string("folder-bg01"));
    dir.Write("GGD/bg03.b", std::string("lower b"));
    // Two files share the stem BG03, and a request without an extension must give this one,
    // whatever order the file system lists them in.
    dir.Write("GGD/BG03.A", std::string("upper a"));
    dir.Write("GGD/Start", std::string("bare"));
    // Lies beside the folder, where "../secret" would lead if the reader let path parts through.
    dir.Write("secret", std::string("outside"));
    CPackFile pack(dir.Path(), "GGD");
    ASSERT_TRUE(pack.IsFolder());
    // A folder has no archive directory, so this lookup fails even for a file that Open finds.
    EXPECT_FALSE(pack.FindEntry("BG01.GGD"));
    struct Case {
        const char* request;
        const char* content;
    };
    const Case cases[] = {
        {"BG01", "folder-bg01"}, {"bg01.ggd", "folder-bg01"}, {"BG01.OLD", nullptr},
        {"BG02", nullptr},       {"BG03", "upper a"},         {"bg03.B", "lower b"},
        {"START", "bare"},       {"start.x", nullptr},        {"../secret", nullptr},
        {"..", nullptr},         {"/etc/passwd", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        CFile* file = pack.Open(c.request, 1);
        ASSERT_EQ(file != nullptr, c.content != nullptr);
        if (!file) continue;
        EXPECT_EQ(pack.GetLength(), int64_t(std::string(c.content).size()));
        EXPECT_EQ(ReadEntry(pack), c.content);
        // The index stays -1 while the file is open, so it cannot tell whether a folder entry is
        // open.
        EXPECT_EQ(pack.GetCurrentEntry(), -1);
        pack.Close();
    }
    int fd = pack.OpenHandle("bg01");
    ASSERT_GE(fd, 0);
    // In folder mode the record carries the name as requested, not the one on disk, and offset 0,
    // because the entry is a whole file.
    EXPECT_EQ(std::string(pack.GetEntryRecord().name), "bg01");
    EXPECT_EQ(pack.GetEntryRecord().offset, 0u);
    EXPECT_EQ(pack.GetEntryRecord().size, 11u);
    close(fd);
}

TEST(PackerTest, RefusesWhatTheArchiveCannotHold) {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_FALSE(tlpack::BuildArchive({{"THIRTEEN.CHAR", {}}}, ArchiveForm::kSized, out, error));
    EXPECT_FALSE(tlpack::BuildArchive({{"", {}}}, ArchiveForm::kSized, out, error));
    // Names that differ only in case count as duplicates, because lookups ignore case.
    EXPECT_FALSE(tlpack::BuildArchive({{"a.x", {1}}, {"A.X", {2}}}, ArchiveForm::kHeaderless, out, error));
    EXPECT_FALSE(tlpack::BuildArchive({{"EMPTY", {}}}, ArchiveForm::kHeaderless, out, error));
    // The headerless directory length is a 16-bit number and includes the terminator. 4095 entries
    // need 4096 * 16 = 65536 bytes, one more than it can hold; 4094 entries need 65520 and fit.
    std::vector<tlpack::PackEntry> many(4095);
    for (size_t i = 0; i < many.size(); ++i) many[i] = {std::to_string(i), {1}};
    EXPECT_FALSE(tlpack::BuildArchive(many, ArchiveForm::kHeaderless, out, error));
    many.pop_back();
    EXPECT_TRUE(tlpack::BuildArchive(many, ArchiveForm::kHeaderless, out, error)) << error;
    EXPECT_EQ(out[0] | (out[1] << 8), 16 * 4095);
}

}  // namespace
