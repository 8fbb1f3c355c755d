// A save never harms a record it does not replace, and cannot be torn: whatever
// the directory looks like, a save touches no other slot's record, and a save
// killed at any of its writes leaves its slot wholly old or wholly new. The kills
// are made by tracing a child process that saves and killing it as it enters its
// n-th write or flush of a file, for every n until it gets through.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "VmFixture.h"
#include "io/SystemDataFile.h"
#include "platform/Backend.h"
#include "platform/headless/Headless.h"
#include "script/GameFlags.h"
#include "script/ScriptVM.h"
#include "script/VarArray.h"
#include "support/ScratchDir.h"

namespace {

// The file's layout, written out here from the format's tables.
constexpr size_t kHeader = 7376, kDirectoryAt = 3344, kBlockBytes = 3344;
constexpr size_t kTimeBytes = 16, kFlagsAt = 20952;
constexpr size_t kRecord = kFlagsAt + 2048 / 8 + 4 * 2048 + 48;  // 2048 flags and variables
constexpr int kReadFlags = 62;
constexpr int kReadFlagCount = 40000;  // 5000 bytes: written in more than one piece
constexpr size_t kReadFlagBytes = (kReadFlagCount - 1) / 8 + 1;

uint32_t Entry(const std::vector<uint8_t>& f, int e) {
    const size_t at = kDirectoryAt + 64 * size_t(e);
    return uint32_t(f[at]) | uint32_t(f[at + 1]) << 8 | uint32_t(f[at + 2]) << 16 | uint32_t(f[at + 3]) << 24;
}

// Bytes [at, at + size) of the file, cut at its end.
std::vector<uint8_t> Bytes(const std::vector<uint8_t>& f, size_t at, size_t size) {
    if (at >= f.size()) return {};
    return std::vector<uint8_t>(f.begin() + long(at), f.begin() + long(std::min(f.size(), at + size)));
}

// The record at `at` is what it was, as far as the file held it before.
bool Unchanged(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after, size_t at,
               size_t size) {
    const std::vector<uint8_t> old = Bytes(before, at, size);
    return Bytes(after, at, old.size()) == old;
}

bool IsFileWrite(long nr) {
    switch (nr) {
        case SYS_write:
        case SYS_pwrite64:
        case SYS_writev:
        case SYS_pwritev:
        case SYS_fsync:
        case SYS_fdatasync:
        case SYS_ftruncate: return true;
        default: return false;
    }
}

struct ChildRun {
    bool traced = false;
    bool killed = false;
    int exitCode = -1;
    int points = 0;  // writes and flushes the child began
};

// Runs `body` in a traced child and kills it as it enters its `killAt`-th write or
// flush of a descriptor above 2 (0: never).
ChildRun RunChild(const std::function<bool()>& body, int killAt) {
    ChildRun run;
    const pid_t pid = fork();
    if (pid == 0) {
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(99);
        raise(SIGSTOP);
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return run;
    if (ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return run;
    }
    run.traced = true;
    long pass = 0;
    for (;;) {
        if (ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(pass)) != 0) break;
        pass = 0;
        if (waitpid(pid, &status, 0) != pid) break;
        if (WIFEXITED(status)) {
            run.exitCode = WEXITSTATUS(status);
            break;
        }
        if (WIFSIGNALED(status)) break;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            pass = WSTOPSIG(status);  // an ordinary signal goes on to the child
            continue;
        }
        __ptrace_syscall_info info{};
        if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, reinterpret_cast<void*>(sizeof info), &info) <= 0 ||
            info.op != PTRACE_SYSCALL_INFO_ENTRY || !IsFileWrite(long(info.entry.nr)) ||
            info.entry.args[0] < 3)
            continue;
        if (++run.points == killAt) {
            kill(pid, SIGKILL);
            while (waitpid(pid, &status, 0) == pid && !WIFSIGNALED(status) && !WIFEXITED(status)) {
                ptrace(PTRACE_CONT, pid, nullptr, nullptr);
            }
            run.killed = true;
            break;
        }
    }
    return run;
}

class SaveRecordSafetyTest : public ::testing::Test {
public:  // the cases' preparations use the fixture
    void SetUp() override {
        plat::UseHeadlessBackend();
        plat::headless::Reset();
        path = dir.File("DOZIREDI.SAV");
        ASSERT_TRUE(theSystemData.Open(path.c_str()));
        h.AddScenario("START", "KIDFN " + std::to_string(kReadFlagCount - 1) + "\nED\n");
        h.AddScenario("LOAD", "ED\n");
        h.Run();
        ASSERT_TRUE(vm().AreMessageFlagsLoaded());
    }
    void TearDown() override { theSystemData.Close(); }

    CScriptVM& vm() { return *h.vm; }
    // A game that says which one it is in every variable, one flag and its title.
    void SetGame(int32_t id) {
        for (int32_t i = 0; i < 2048; ++i) {
            vm().SetVariable(i, id * 10000 + i);
            vm().Flags().SetBit(i, i == id % 2048);
        }
        vm().SetGameInfoTitle(("game " + std::to_string(id)).c_str());
    }
    void SaveSlots0To3() {
        for (int slot = 0; slot < 4; ++slot) {
            SetGame(slot + 1);
            ASSERT_TRUE(vm().SaveToSlot(slot));
        }
    }
    bool LoadsAs(int slot, int32_t id) {
        SetGame(0);
        return vm().LoadFromSlot(slot) && vm().GetVariable(0) == id * 10000 &&
               vm().GetVariable(2047) == id * 10000 + 2047 && vm().Flags().TestBit(id % 2048);
    }
    size_t RecordBytes(int entry) const { return entry == kReadFlags ? kReadFlagBytes : kRecord; }
    std::vector<uint8_t> FileBytes() const { return dir.Read("DOZIREDI.SAV"); }

    ScratchDir dir;
    std::string path;
    VmFixture h;
};

TEST_F(SaveRecordSafetyTest, ASaveNeverOverwritesARecordItDoesNotReplace) {
    struct Case {
        const char* what;
        int entry;  // the entry that is damaged, then saved
        int into;   // the slot whose record it points into
        size_t by;
    } cases[] = {
        {"100 bytes into the last record", 5, 3, 100},
        {"the last byte of the last record", 5, 3, kRecord - 1},
        {"the same record as another slot", 5, 3, 0},
        {"inside a record in the middle", 5, 1, 50},
        {"the read flags 100 bytes into the last record", kReadFlags, 3, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        ASSERT_EQ(unlink(path.c_str()), 0);
        ASSERT_TRUE(theSystemData.Open(path.c_str()));
        SaveSlots0To3();
        ASSERT_TRUE(
            theSystemData.SetRecordOffset(c.entry, theSystemData.directory[c.into].offset + uint32_t(c.by)));
        const std::vector<uint8_t> before = FileBytes();

        SetGame(9);
        vm().ReadFlags().SetBit(kReadFlagCount - 1, 1);
        ASSERT_TRUE(c.entry == kReadFlags ? vm().SaveMessageFlags() : vm().SaveToSlot(c.entry));

        const std::vector<uint8_t> after = FileBytes();
        for (int slot = 0; slot < 4; ++slot) {
            EXPECT_EQ(Entry(after, slot), Entry(before, slot)) << slot;
            EXPECT_EQ(Bytes(after, Entry(after, slot), kRecord), Bytes(before, Entry(before, slot), kRecord))
                << slot;
            EXPECT_TRUE(LoadsAs(slot, slot + 1)) << slot;
        }
        if (c.entry != kReadFlags) {
            EXPECT_TRUE(LoadsAs(c.entry, 9));
        }
    }
}

TEST_F(SaveRecordSafetyTest, ASaveKilledAtAnyWriteLeavesItsSlotWholeAndTheOthersUntouched) {
    struct Case {
        const char* what;
        int entry;
        std::function<void(SaveRecordSafetyTest&)> prepare;
    } cases[] = {
        {"a slot saved again", 2, [](SaveRecordSafetyTest& t) { t.SaveSlots0To3(); }},
        {"an empty slot", 7, [](SaveRecordSafetyTest& t) { t.SaveSlots0To3(); }},
        {"a slot whose entry points into another record", 5,
         [](SaveRecordSafetyTest& t) {
             t.SaveSlots0To3();
             ASSERT_TRUE(theSystemData.SetRecordOffset(5, theSystemData.directory[3].offset + 100));
         }},
        {"the read flags saved again", kReadFlags,
         [](SaveRecordSafetyTest& t) {
             t.SaveSlots0To3();
             t.vm().ReadFlags().SetBit(3, 1);
             ASSERT_TRUE(t.vm().SaveMessageFlags());
             t.SetGame(5);
             ASSERT_TRUE(t.vm().SaveToSlot(4));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        ASSERT_EQ(unlink(path.c_str()), 0);
        ASSERT_TRUE(theSystemData.Open(path.c_str()));
        c.prepare(*this);
        SetGame(9);
        for (int32_t i = 0; i < kReadFlagCount; i += 3) vm().ReadFlags().SetBit(i, 1);
        theSystemData.Close();
        const std::vector<uint8_t> before = FileBytes();
        const int entry = c.entry;
        auto save = [this, entry] {
            return theSystemData.Open(path.c_str()) &&
                   (entry == kReadFlags ? vm().SaveMessageFlags() : vm().SaveToSlot(entry));
        };

        // The save run to its end gives the new record.
        const ChildRun whole = RunChild(save, 0);
        if (!whole.traced) GTEST_SKIP() << "this system lets no test trace its child";
        ASSERT_EQ(whole.exitCode, 0);
        ASSERT_GE(whole.points, 4);
        const std::vector<uint8_t> done = FileBytes();
        const uint32_t newAt = Entry(done, entry);
        const std::vector<uint8_t> newRecord = Bytes(done, newAt, RecordBytes(entry));
        ASSERT_EQ(newRecord.size(), RecordBytes(entry));

        for (int killAt = 1; killAt <= whole.points; ++killAt) {
            SCOPED_TRACE("killed at write " + std::to_string(killAt));
            dir.Write("DOZIREDI.SAV", before);
            const ChildRun run = RunChild(save, killAt);
            ASSERT_TRUE(run.killed);
            const std::vector<uint8_t> after = FileBytes();
            ASSERT_GE(after.size(), kHeader);
            EXPECT_EQ(Bytes(after, 0, kBlockBytes), Bytes(before, 0, kBlockBytes));
            for (int e = 0; e < CSystemDataFile::kEntryCount; ++e) {
                const uint32_t at = Entry(after, e);
                if (e != entry) {
                    ASSERT_EQ(at, Entry(before, e)) << e;
                    if (at >= kHeader) {
                        ASSERT_TRUE(Unchanged(before, after, at, RecordBytes(e))) << e;
                    }
                } else {
                    // Wholly old, or wholly new (only the save time may differ from the
                    // run above).
                    const size_t skip = e == kReadFlags ? 0 : kTimeBytes;
                    const std::vector<uint8_t> got = Bytes(after, at, RecordBytes(e));
                    const bool isNew =
                        at == newAt && got.size() == newRecord.size() &&
                        std::equal(got.begin() + long(skip), got.end(), newRecord.begin() + long(skip));
                    const bool isOld = at == Entry(before, e) &&
                                       (at < kHeader || Unchanged(before, after, at, RecordBytes(e)));
                    ASSERT_TRUE(isNew || isOld);
                }
            }
        }
    }
}

}  // namespace
