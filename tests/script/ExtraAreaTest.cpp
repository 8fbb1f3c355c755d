// The persistent flag and variable areas of the save file: EXA and ES place their
// records where no record lies and leave every other record as it was (checked
// on the file's bytes by a reader of their own), EXA keeps an area already there,
// EXS and EXC clip to the area, and what was written survives a restart. Also
// the setting opcodes' limits and jumps.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "VmFixture.h"
#include "io/SystemDataFile.h"
#include "platform/Backend.h"
#include "platform/headless/Headless.h"
#include "script/GameFlags.h"
#include "support/ScratchDir.h"

namespace {

constexpr size_t kDirectoryAt = 3344;

uint32_t U32(const std::vector<uint8_t>& f, size_t at) {
    return at + 4 <= f.size() ? uint32_t(f[at]) | uint32_t(f[at + 1]) << 8 | uint32_t(f[at + 2]) << 16 |
                                    uint32_t(f[at + 3]) << 24
                              : 0;
}
uint32_t Entry(const std::vector<uint8_t>& f, int e) { return U32(f, kDirectoryAt + 64 * size_t(e)); }
std::vector<uint8_t> Bytes(const std::vector<uint8_t>& f, size_t at, size_t size) {
    return std::vector<uint8_t>(f.begin() + long(at), f.begin() + long(std::min(f.size(), at + size)));
}

class ExtraAreaTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::UseHeadlessBackend();
        plat::headless::Reset();
        ASSERT_TRUE(theSystemData.Open(dir.File("DOZIREDI.SAV").c_str()));
        vmf = std::make_unique<VmFixture>();
    }
    void TearDown() override {
        vmf.reset();
        theSystemData.Close();
    }
    // Runs a scenario to its end in the current interpreter.
    void Play(const std::string& source) {
        vmf->AddScenario("S" + std::to_string(++runs), source + "\nED\n");
        ASSERT_TRUE(vmf->vm->LoadScenario(("S" + std::to_string(runs)).c_str()));
        vmf->vm->EndOp();
        vmf->Run(1000);
        ASSERT_FALSE(vmf->vm->IsStopped());
    }
    // A new interpreter over the same save file, as at the next start.
    void Restart() {
        vmf.reset();
        theSystemData.Close();
        ASSERT_TRUE(theSystemData.Open(dir.File("DOZIREDI.SAV").c_str()));
        vmf = std::make_unique<VmFixture>();
    }
    CScriptVM& vm() { return *vmf->vm; }
    std::vector<uint8_t> File() const { return dir.Read("DOZIREDI.SAV"); }

    ScratchDir dir;
    std::unique_ptr<VmFixture> vmf;
    int runs = 0;
};

TEST_F(ExtraAreaTest, AreasGoWhereNoRecordLiesAndTheOtherRecordsSurvive) {
    ASSERT_TRUE(vm().SaveToSlot(0));
    ASSERT_TRUE(vm().SaveToSlot(1));
    const std::vector<uint8_t> before = File();
    const uint32_t slot0 = Entry(before, 0), slot1 = Entry(before, 1);
    ASSERT_NE(slot1, 0u);
    const size_t recordBytes = before.size() - slot1;
    const std::vector<uint8_t> record1 = Bytes(before, slot1, recordBytes);

    Play("EXA 20, 5");
    EXPECT_EQ(vm().GetExtraFlagCount(), 20u);
    EXPECT_EQ(vm().GetExtraVarCount(), 5u);
    std::vector<uint8_t> f = File();
    const uint32_t flags = Entry(f, 60), vars = Entry(f, 61);
    ASSERT_GE(flags, slot1 + recordBytes);
    ASSERT_GE(vars, slot1 + recordBytes);
    EXPECT_TRUE(vars >= flags + 4 + 3 || flags >= vars + 4 + 20);
    EXPECT_EQ(U32(f, flags), 20u);
    EXPECT_EQ(U32(f, vars), 5u);
    EXPECT_EQ(Bytes(f, slot1, recordBytes), record1);
    EXPECT_EQ(Entry(f, 0), slot0);

    // ES writes a new flag run; the variable area and the slots stay.
    for (int i = 0; i < 10; ++i) vm().Flags().SetBit(i, i % 3 == 0);
    const std::vector<uint8_t> varArea = Bytes(f, vars, 24);
    Play("ES 0, 9");
    f = File();
    const uint32_t run = Entry(f, 60);
    ASSERT_NE(run, 0u);
    EXPECT_EQ(U32(f, run), 10u);
    EXPECT_EQ(f[run + 4], 0b01001001);  // flags 0, 3, 6
    EXPECT_EQ(f[run + 5], 0b00000010);  // flag 9
    EXPECT_EQ(Entry(f, 61), vars);
    EXPECT_EQ(Bytes(f, vars, 24), varArea);
    EXPECT_EQ(Bytes(f, slot1, recordBytes), record1);
    EXPECT_TRUE(run >= vars + 24 || run + 6 <= vars);
}

TEST_F(ExtraAreaTest, ExaKeepsAnAreaThatIsThereAndWhatWasWrittenSurvivesARestart) {
    Play("EXA 16, 4");
    vm().SetVariable(3, 42);
    vm().SetVariable(4, -7);
    vm().Flags().SetBit(100, 1);
    // Variables 3 and 4 into elements 2 and 3; a run past the end is clipped.
    Play("EXS 2, 3, 9, 1\n EXS 15, 100, 4, 0\n EXS -1, 3, 1, 1\n EXS 1, 3, -2, 1");
    const std::vector<uint8_t> f = File();
    const uint32_t vars = Entry(f, 61);
    EXPECT_EQ(U32(f, vars + 4 + 4 * 2), 42u);
    EXPECT_EQ(U32(f, vars + 4 + 4 * 3), uint32_t(-7));
    EXPECT_EQ(U32(f, vars + 4 + 4 * 1), 0u);   // the negative position and count wrote nothing
    EXPECT_EQ(f[Entry(f, 60) + 4 + 1], 0x80);  // flag 100 at position 15 only

    Restart();
    EXPECT_EQ(vm().GetExtraFlagCount(), 16u);
    EXPECT_EQ(vm().GetExtraVarCount(), 4u);
    Play("EXA 99, 99\n EXC 2, 10, 2, 1\n EXC 15, 200, 3, 0");
    EXPECT_EQ(vm().GetExtraVarCount(), 4u);
    EXPECT_EQ(vm().GetVariable(10), 42);
    EXPECT_EQ(vm().GetVariable(11), -7);
    EXPECT_TRUE(vm().Flags().TestBit(200));
    EXPECT_FALSE(vm().Flags().TestBit(201));
    EXPECT_TRUE(vmf->vm->GetLastMessage().empty());
}

TEST_F(ExtraAreaTest, ExsWritesANewAreaAndLeavesTheOldOneAsItWas) {
    // The elements go into a copy placed where no record lies; the entry moves to
    // it only once it is on disk, so an interrupted write leaves the old area whole.
    Play("EXA 8, 3");
    const std::vector<uint8_t> before = File();
    const uint32_t oldVars = Entry(before, 61);
    const std::vector<uint8_t> oldArea = Bytes(before, oldVars, 16);
    vm().SetVariable(5, 1234);
    Play("EXS 1, 5, 1, 1");
    const std::vector<uint8_t> after = File();
    const uint32_t newVars = Entry(after, 61);
    ASSERT_NE(newVars, oldVars);
    EXPECT_EQ(Bytes(after, oldVars, 16), oldArea);
    EXPECT_EQ(U32(after, newVars), 3u);
    EXPECT_EQ(U32(after, newVars + 4 + 4 * 1), 1234u);
    EXPECT_EQ(Entry(after, 60), Entry(before, 60));
}

TEST_F(ExtraAreaTest, ExaWithOnlyTheFlagAreaAddsTheVariableArea) {
    for (int i = 0; i < 4; ++i) vm().Flags().SetBit(i, 1);
    Play("ES 0, 3");  // a flag area of four flags
    const uint32_t flags = Entry(File(), 60);
    Play("EXA 30, 6");
    const std::vector<uint8_t> f = File();
    EXPECT_EQ(Entry(f, 60), flags);  // kept, with its flags
    EXPECT_EQ(f[flags + 4], 0x0F);
    EXPECT_EQ(U32(f, Entry(f, 61)), 6u);
    EXPECT_EQ(vm().GetExtraFlagCount(), 4u);
    EXPECT_EQ(vm().GetExtraVarCount(), 6u);
}

TEST_F(ExtraAreaTest, EcWithoutAnAreaClearsTheFlags) {
    for (int i = 0; i < 8; ++i) vm().Flags().SetBit(i, 1);
    Play("EC 2, 5");
    for (int i = 0; i < 8; ++i) EXPECT_EQ(vm().Flags().TestBit(i), i < 2 || i > 5) << i;
}

TEST(SettingOpcodes, LimitsJumpsAndSystemValues) {
    VmFixture h;
    GameAppSettings& s = theApp;
    s.speedAdjustable = 1;
    s.messageModeVariant = 0;
    h.AddScenario("START",
                  "STS 2, 5\n"  // above its limit: nothing
                  " HS 1, 0\n"
                  " STC 10, 0, never\n"
                  " STC 10, 1, always\n"
                  " HS 1, 99\n"
                  "always: HS 2, 3\n"
                  " SCP 2, 4\n"  // channel 3 is not looping
                  " HS 3, 77\n"
                  " SCP 3, 4\n"  // no channel 77
                  " STS 12, 1\n"
                  " STC 12, 0, auto\n"
                  " ED\n"
                  "auto: HS 4, 1\n"
                  " ED\n"
                  "never: HS 1, 98\n ED\n");
    h.Run();
    EXPECT_EQ(s.speedAdjustable, 1);
    EXPECT_EQ(h.vm->GetVariable(1), 0);
    EXPECT_EQ(h.vm->GetVariable(2), 0);
    EXPECT_EQ(h.vm->GetVariable(3), 0);
    EXPECT_EQ(h.vm->GetVariable(4), 1);
    EXPECT_TRUE(h.vm->IsAutoMode());
    h.vm->SetChannelState(3, 2);
    h.AddScenario("LOOP", "HS 2, 3\n SCP 2, 4\n ED\n");
    h.vm->LoadScenario("LOOP");
    h.vm->EndOp();
    h.Run();
    EXPECT_EQ(h.vm->GetVariable(2), 1);
}

}  // namespace
