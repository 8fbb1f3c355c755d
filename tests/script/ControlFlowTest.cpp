/*
 * Runs small scenarios through the script machine to pin down jumps, gosubs, sub-scenario calls
 * and loads. Gosub returns and sub-scenario returns sit on separate stacks with their own limits,
 * and overflowing or underflowing either one stops the machine. Each script leaves its trace in
 * variables, so a test can tell which instructions ran and which were never reached.
 */
#include <gtest/gtest.h>

#include <string>

#include "VmFixture.h"
#include "platform/Sjis.h"
#include "res/ScriptStrings.h"

namespace {

// The index counts from zero: 0 takes a and leaves 10, 2 takes c and leaves 30. Both 3 and -1 lie
// outside the three labels, so execution goes on to HS 1, 99. The ED after each branch keeps it
// from running into the next one.
TEST(ControlFlow, OnJumpTakesTheIndexedLabelOrFallsThrough) {
    struct Case {
        int index;
        int expected;  // the value left in variable 1
    };
    for (const Case c : {Case{0, 10}, Case{2, 30}, Case{3, 99}, Case{-1, 99}}) {
        VmFixture h;
        h.AddScenario("START", "HS 2, " + std::to_string(c.index) +
                                   "\nONJP v2, a, b, c\nHS 1, 99\nED\n"
                                   "a: HS 1, 10\nED\nb: HS 1, 20\nED\nc: HS 1, 30\nED\n");
        h.Run();
        EXPECT_EQ(h.vm->GetVariable(1), c.expected) << c.index;
        EXPECT_FALSE(h.vm->IsStopped());
    }
}

TEST(ControlFlow, OnGosubReturnsAfterItself) {
    VmFixture h;
    // Index 1 selects b, whose RT comes back to the HINC 2 behind the ONJS.
    h.AddScenario("START", "ONJS 1, a, b\nHINC 2\nED\na: HS 1, 10\nRT\nb: HS 1, 20\nRT\n");
    h.Run();
    EXPECT_EQ(h.vm->GetVariable(1), 20);
    EXPECT_EQ(h.vm->GetVariable(2), 1);
    EXPECT_EQ(h.vm->GetGosubDepth(), 0);
}

TEST(ControlFlow, GosubStackHolds1024Returns) {
    // Each pass of `down` nests one gosub deeper until variable 1 reaches the limit.
    const auto run = [](int depth) {
        VmFixture h;
        // Variable 1 grows by one before each JS, so with a depth of 1024 the IF leaves the loop
        // with 1024 returns pending. With 1025 the last JS finds the stack full and stops the
        // machine before done, so variable 3 stays 0.
        h.AddScenario("START", "HS 2, " + std::to_string(depth) +
                                   "\ndown: IF v1 >= v2 goto done\nHINC 1\nJS down\n"
                                   "done: HS 3, 1\nED\n");
        h.Run(10 * depth);
        // The machine is a member of the local fixture, so it has to be moved out explicitly to
        // outlive it; the callers then only read its state.
        return std::move(h.vm);
    };
    auto ok = run(1024);
    EXPECT_FALSE(ok->IsStopped());
    EXPECT_EQ(ok->GetGosubDepth(), 1024);
    EXPECT_EQ(ok->GetVariable(3), 1);

    auto overflow = run(1025);
    EXPECT_TRUE(overflow->IsStopped());
    EXPECT_EQ(overflow->GetLastMessage(), plat::Sjis(res::kScriptStackOverflow));
    EXPECT_EQ(overflow->GetGosubDepth(), 1024);
    EXPECT_EQ(overflow->GetVariable(3), 0);
}

TEST(ControlFlow, ReturnWithoutGosubIsFatal) {
    VmFixture h;
    h.AddScenario("START", "RT\nHINC 1\n");
    h.Run();
    EXPECT_TRUE(h.vm->IsStopped());
    EXPECT_EQ(h.vm->GetLastMessage(), plat::Sjis(res::kScriptNoGosubReturn));
    EXPECT_EQ(h.vm->GetVariable(1), 0);
}

TEST(ControlFlow, SubScenarioReturnsAfterTheCallWithTheGosubStackUntouched) {
    VmFixture h;
    h.AddScenario("START", "JS sub\nHINC 9\nED\nsub: LSBS \"CALLED\"\nHINC 1\nRT\n");
    // SRET leaves before HS 2, 6, so variable 2 keeps 5.
    h.AddScenario("CALLED", "HS 2, 5\nSRET\nHS 2, 6\n");
    h.Run();
    EXPECT_FALSE(h.vm->IsStopped());
    EXPECT_EQ(h.vm->GetVariable(2), 5);
    EXPECT_EQ(h.vm->GetVariable(1), 1);  // resumed after LSBS...
    EXPECT_EQ(h.vm->GetVariable(9), 1);  // ...and its RT still found the gosub
    EXPECT_EQ(h.vm->GetScenarioName(), "START");
    EXPECT_EQ(h.vm->GetSubScenarioDepth(), 0);
}

TEST(ControlFlow, ReturnFromSubScenarioWithoutCallIsFatal) {
    VmFixture h;
    h.AddScenario("START", "SRET\nHINC 1\n");
    h.Run();
    EXPECT_TRUE(h.vm->IsStopped());
    EXPECT_EQ(h.vm->GetLastMessage(), plat::Sjis(res::kScriptNoSubScenarioReturn));
}

// MIDDLE is entered with a sub-scenario return pending and adds a gosub. LS drops both, so the
// SRET in LAST has nowhere to go and START never reaches HINC 9.
TEST(ControlFlow, LoadDropsEveryPendingReturn) {
    VmFixture h;
    h.AddScenario("START", "LSBS \"MIDDLE\"\nHINC 9\nED\n");
    h.AddScenario("MIDDLE", "JS far\nfar: LS \"LAST\"\n");
    h.AddScenario("LAST", "HINC 1\nSRET\n");
    h.Run();
    EXPECT_EQ(h.vm->GetVariable(1), 1);
    EXPECT_EQ(h.vm->GetVariable(9), 0);
    EXPECT_EQ(h.vm->GetGosubDepth(), 0);
    EXPECT_EQ(h.vm->GetLastMessage(), plat::Sjis(res::kScriptNoSubScenarioReturn));
}

TEST(ControlFlow, SubScenarioStackHolds17Calls) {
    for (int calls : {17, 18}) {
        VmFixture h;
        // Variables survive the calls, so variable 1 counts the nesting. With 17 the IF ends the
        // recursion at depth 17; with 18 the eighteenth LSBS fails and the depth stays at 17.
        h.AddScenario("START", "HS 2, " + std::to_string(calls) +
                                   "\nIF v1 >= v2 goto done\nHINC 1\nLSBS \"START\"\ndone: ED\n");
        h.Run();
        // Every call re-runs START from its top, which sets variable 2 again.
        EXPECT_EQ(h.vm->IsStopped(), calls > 17) << calls;
        EXPECT_EQ(h.vm->GetSubScenarioDepth(), 17) << calls;
    }
}

TEST(ControlFlow, PendingSubScenarioRunsOnTheNextPassAndReturns) {
    VmFixture h;
    h.AddScenario("START", "HINC 1\nHINC 2\nED\n");
    h.AddScenario("LOADSYS", "HS 5, 1\nSRET\n");
    ASSERT_EQ(h.Pass(), 1);  // HINC 1 is done
    // Set between two passes, the call takes the whole next pass, so HINC 2 has to wait. Variable
    // 1 staying at 1 at the end shows that START resumed where it was instead of from its top.
    h.vm->SetPendingSubScenario("LOADSYS");
    ASSERT_EQ(h.Pass(), 1);  // the call itself
    EXPECT_EQ(h.vm->GetScenarioName(), "LOADSYS");
    h.Run();
    EXPECT_EQ(h.vm->GetVariable(5), 1);
    EXPECT_EQ(h.vm->GetVariable(1), 1);
    EXPECT_EQ(h.vm->GetVariable(2), 1);
    EXPECT_TRUE(h.vm->IsEndReached());
}

TEST(ControlFlow, NameOperandKeepsThirteenBytes) {
    VmFixture h;
    // The operand has 14 letters, A to N; the final N is cut, and the scenario found is the one
    // ending in M.
    h.AddScenario("START", "LS \"ABCDEFGHIJKLMN\"\n");
    h.AddScenario("ABCDEFGHIJKLM", "HINC 1\n");
    h.Run();
    EXPECT_EQ(h.vm->GetVariable(1), 1);
}

TEST(ControlFlow, JumpToAMissingLabelIsFatal) {
    VmFixture h;
    h.AddScenario("START", "JP @3\nHINC 1\n");
    h.Run();
    EXPECT_TRUE(h.vm->IsStopped());
    EXPECT_EQ(h.vm->GetVariable(1), 0);
}

TEST(ControlFlow, RestartDropsTheStacksAndLoads) {
    VmFixture h;
    // OTHER ends with one gosub and one sub-scenario call still pending, so the restart has
    // something to clear on both stacks, as well as the end flag.
    h.AddScenario("START", "JS a\na: LSBS \"OTHER\"\n");
    h.AddScenario("OTHER", "ED\n");
    h.AddScenario("TITLE", "HINC 1\n");
    h.Run();
    ASSERT_EQ(h.vm->GetSubScenarioDepth(), 1);
    ASSERT_EQ(h.vm->RestartScenario("TITLE"), 1);
    EXPECT_EQ(h.vm->GetGosubDepth(), 0);
    EXPECT_EQ(h.vm->GetSubScenarioDepth(), 0);
    EXPECT_FALSE(h.vm->IsEndReached());
    h.Run();
    EXPECT_EQ(h.vm->GetVariable(1), 1);
}

}  // namespace
