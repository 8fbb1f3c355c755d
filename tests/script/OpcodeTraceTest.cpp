// The opcode trace. TALELOOM_TRACE is read once at start-up, so each case runs in a
// fresh copy of the test program (a death-test child) started with the variable set.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "VmFixture.h"

namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kProgram =
    "        HS 3, ?v2\n"
    "top:    PM 0, text \"{name 1}今日は{wait}\"\n"
    "        .bytes [0b 03 01]\n"
    "        IF v3 == 1 goto top\n"
    "        ED\n";

// Runs the program (in the child); it exits 0 once the script has ended.
void RunTraced() {
    VmFixture h;
    h.AddScenario("START", kProgram);
    h.Run(50);
    std::exit(h.vm->IsEndReached() ? 0 : 1);
}

class OpcodeTrace : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        if (const char* old = std::getenv("TALELOOM_TRACE")) old_ = old;
    }
    void TearDown() override {
        if (old_.empty()) {
            unsetenv("TALELOOM_TRACE");
        } else {
            setenv("TALELOOM_TRACE", old_.c_str(), 1);
        }
    }
    std::string old_;
};

TEST_F(OpcodeTrace, PrintsEachInstructionAsTheAssemblerReadsIt) {
    setenv("TALELOOM_TRACE", "sound,ops", 1);
    EXPECT_EXIT(RunTraced(), ::testing::ExitedWithCode(0),
                AllOf(HasSubstr("[ops] START:0000  HS 3, ?v2\n"),
                      HasSubstr("[ops] START:0008  PM 0, text \"{name 1}今日は{wait}\"\n"),
                      HasSubstr("  OP 0x0B, x:[01]\n"),  // no row: shown by its bytes
                      HasSubstr("  IF v3 == 1 goto @0\n"), HasSubstr("  ED\n")));
}

TEST_F(OpcodeTrace, StaysSilentWithoutTheSetting) {
    for (const char* setting : {"", "opsx", "sound"}) {
        setenv("TALELOOM_TRACE", setting, 1);
        EXPECT_EXIT(RunTraced(), ::testing::ExitedWithCode(0), Not(HasSubstr("[ops]"))) << setting;
    }
    unsetenv("TALELOOM_TRACE");
    EXPECT_EXIT(RunTraced(), ::testing::ExitedWithCode(0), Not(HasSubstr("[ops]")));
}

}  // namespace
