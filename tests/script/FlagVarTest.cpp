#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>

#include "VmFixture.h"
#include "platform/Random.h"
#include "platform/Sjis.h"
#include "res/ScriptStrings.h"
#include "script/VarArray.h"

namespace {

int RunAndGet(const std::string& source, int variable) {
    VmFixture h;
    h.AddScenario("START", source);
    h.Run();
    EXPECT_FALSE(h.vm->IsStopped()) << source;
    return h.vm->GetVariable(variable);
}

TEST(Calc, MultiplicationAndDivisionBindTighter) {
    struct Case {
        const char* expression;
        int expected;
    };
    const Case cases[] = {
        {"2 + 3 * 4", 14},
        {"10 / 0 + 5", 5},
        {"7 % 3", 1},
        {"-7 / 2", -3},
        {"7 % -3", 1},
        {"-7 % 3", -1},
        {"20 - 2 * 3 * 2 + 1", 9},
        {"100 / 10 / 5", 2},
        {"1 - 8 / 2 - 1", -4},
        {"5 % 0", 0},
        {"2147483647 + 1", INT_MIN},  // wraps; literals have 30 bits, so it is built below
        {"v10 / -1", INT_MIN},        // variable 10 holds INT_MIN
        {"v10 % -1", 0},
        {"v10 * -1", INT_MIN},
    };
    for (const Case& c : cases) {
        std::string expression = c.expression;
        // Literals are 30-bit numbers; build 2147483647 from parts.
        if (expression.rfind("2147483647", 0) == 0) expression = "536870911 * 4 + 3 + 1";
        const std::string source = "CALC 10, 65536 * 32768\nCALC 1, " + expression + "\n";
        EXPECT_EQ(RunAndGet(source, 1), c.expected) << c.expression;
    }
}

TEST(Calc, EmptyExpressionStoresZero) { EXPECT_EQ(RunAndGet("HS 1, 5\nCALC 1\n", 1), 0); }

TEST(Calc, StopsAtTheInstructionEnd) {
    // No end byte: the instruction end acts as one, and the next instruction is not
    // taken for more of the list.
    const char* source = ".bytes [44 09 01 00  00 05 00 00 00]\nHS 2, 1\n";
    EXPECT_EQ(RunAndGet(source, 1), 5);
    EXPECT_EQ(RunAndGet(source, 2), 1);
}

TEST(If, ComparesAndActsOnTheConnector) {
    struct Case {
        const char* condition;
        int var1;  // expected variable 1 (99 = the fall-through after IF)
        int var5;  // expected variable 5
    };
    const Case cases[] = {
        {"IF 1 == 2 goto yes", 99, 0},            // a failing term reads no connector
        {"IF 1 < 2 goto yes", 10, 0},             // connector 0
        {"IF 1 < 2 set 5 = 9", 99, 9},            // connector 1
        {"IF 1 < 2 end", 99, 0},                  // connector 255
        {"IF 3 >= 3 && 4 != 5 goto yes", 10, 0},  // connector 2: AND
        {"IF 3 >= 3 && 4 > 5 goto yes", 99, 0},
        {"IF -1 < 0 && 2 <= 2 && 7 > 6 set 5 = v7", 99, 3},
        {"IF 1 #9 1 goto yes", 99, 0},  // an unknown comparison never holds
    };
    for (const Case& c : cases) {
        VmFixture h;
        h.AddScenario("START", std::string("HS 7, 3\n") + c.condition + "\nHS 1, 99\nED\nyes: HS 1, 10\n");
        h.Run();
        EXPECT_EQ(h.vm->GetVariable(1), c.var1) << c.condition;
        EXPECT_EQ(h.vm->GetVariable(5), c.var5) << c.condition;
    }
}

TEST(If, TermCutByTheInstructionEndDoesNotHold) {
    // One whole term that holds, connector 2, then a term of only 4 bytes that would
    // hold (0 == 0) and jump to label 0 if the missing bytes were read as zeros.
    VmFixture h;
    h.AddScenario("START",
                  ".bytes [47 10  01 00 00 00  00  01 00 00 00  02  00 00 00 00]\n"
                  "HS 1, 99\nED\nyes: HS 1, 10\n");
    h.Run();
    EXPECT_EQ(h.vm->GetVariable(1), 99);
}

TEST(Variables, SetIncrementDecrementFillAndMove) {
    VmFixture h;
    h.AddScenario("START",
                  "HS 0, 5\nHINC 0\nHDEC 1\n"
                  "HSG 30, 33, 7\n"
                  "HS 10, 1\nHS 11, 2\nHS 12, 3\n"
                  "HT 10, 11, 3\n"  // overlapping copy to higher indices
                  "HS 20, v0\n");
    h.Run();
    EXPECT_EQ(h.vm->GetVariable(0), 6);
    EXPECT_EQ(h.vm->GetVariable(1), -1);
    for (int i = 29; i <= 34; ++i) EXPECT_EQ(h.vm->GetVariable(i), i >= 30 && i <= 33 ? 7 : 0) << i;
    EXPECT_EQ(h.vm->GetVariable(10), 1);
    EXPECT_EQ(h.vm->GetVariable(11), 1);
    EXPECT_EQ(h.vm->GetVariable(12), 2);
    EXPECT_EQ(h.vm->GetVariable(13), 3);
    EXPECT_EQ(h.vm->GetVariable(20), 6);
}

TEST(Variables, RandomFillDrawsForEachVariable) {
    plat::SeedRandom(1234);
    VmFixture h;
    h.AddScenario("START", "HSG 0, 9, ?6\n");
    h.Run();
    std::set<int> seen;
    for (int i = 0; i < 10; ++i) {
        const int v = h.vm->GetVariable(i);
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 6);
        seen.insert(v);
    }
    EXPECT_GT(seen.size(), 1u);
}

TEST(Variables, ResizingChangesTheCount) {
    VmFixture h;
    h.AddScenario("START", "HS 9, 4\nHLN 9\nHS 10, 1\nHINC 9\n");
    h.Run();
    EXPECT_EQ(h.vm->Variables().GetCount(), 10);
    EXPECT_EQ(h.vm->GetVariable(9), 5);
    EXPECT_EQ(h.vm->GetVariable(10), 0);
}

TEST(Flags, SetTestAndJump) {
    struct Case {
        const char* program;
        int expected;  // variable 1: 10 jumped, 99 fell through
    };
    const Case cases[] = {
        {"SK 3, 1\nHF 3, yes", 10},
        {"HF 3, yes", 99},
        {"HN 3, yes", 10},
        {"SK 3, 1\nSK 3, 2\nHN 3, yes", 10},  // inverted back to clear
        {"SKS 0, 7, 1\nSK 4, 0\nHN 4, yes", 10},
        {"HN 5000, yes", 10},  // beyond the flag count counts as clear
        {"HF 5000, yes", 99},
        {"SK 1, 1\nFT 1, 100, 1\nHF 100, yes", 10},
        {"FLN 15\nSK 16, 1\nHF 16, yes", 99},  // 16 flags now
    };
    for (const Case& c : cases) {
        VmFixture h;
        h.AddScenario("START", std::string(c.program) + "\nHS 1, 99\nED\nyes: HS 1, 10\n");
        h.Run();
        EXPECT_EQ(h.vm->GetVariable(1), c.expected) << c.program;
        EXPECT_FALSE(h.vm->IsStopped());
    }
}

TEST(Flags, PatternsTestMaskedFlags) {
    struct Case {
        const char* program;
        int expected;
    };
    const Case cases[] = {
        {"SP 0, 0:[05]\nSK 0, 1\nSK 2, 1\nHP 0, yes", 10},
        {"SP 0, 0:[05]\nSK 0, 1\nHP 0, yes", 99},
        {"SP 0, 0:[05]\nSK 0, 1\nHXP 0, 2, yes", 10},  // some masked flag set
        {"SP 0, 0:[05], 2:[80]\nSK 0, 1\nSK 2, 1\nSK 23, 1\nHP 0, yes", 10},
        {"SP 0, 0:[05], 2:[80]\nSK 0, 1\nSK 2, 1\nHP 0, yes", 99},
        {"SP 1, [FF]\nHP 1, yes", 10},      // empty pattern: mode 0 holds
        {"SP 1, [FF]\nHXP 1, 2, yes", 99},  // ... mode 2 does not
        {"HP 7, yes", 99},                  // no pattern stored
    };
    for (const Case& c : cases) {
        VmFixture h;
        h.AddScenario("START", std::string(c.program) + "\nHS 1, 99\nED\nyes: HS 1, 10\n");
        h.Run();
        EXPECT_EQ(h.vm->GetVariable(1), c.expected) << c.program;
    }
}

}  // namespace
