/*
 * Tests how the script machine decodes raw instructions: the two length forms, opcodes it does not
 * handle, malformed lengths, and operands that are missing or computed. Some instructions are
 * given as plain bytes, so a test can state lengths that would be wrong. A HINC placed behind the
 * instruction under test shows whether execution went on at the right byte.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "VmFixture.h"
#include "platform/Sjis.h"
#include "res/ScriptStrings.h"

namespace {

// "[aa bb ...]" of n filler bytes.
std::string Filler(size_t n) {
    std::string hex = "[";
    for (size_t i = 0; i < n; ++i) hex += "EE ";
    return hex + "]";
}

std::string Hex(std::initializer_list<int> bytes) {
    std::string hex = "[";
    // Room for two hex digits, the space and the terminator, so values must stay within 0 to 255.
    char buffer[4];
    for (int b : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02X ", b);
        hex += buffer;
    }
    return hex + "]";
}

// The length is that of the whole instruction, header included.
struct LengthCase {
    std::string header;  // opcode and length bytes
    size_t length;
};

TEST(Dispatch, DecodesBothLengthForms) {
    // A first length byte below 0x80 is the length itself. With its high bit set, it forms a
    // two-byte value, high byte first, without that bit: 80 81 gives 129.
    const LengthCase cases[] = {
        {Hex({0x0B, 0x7F}), 127},
        {Hex({0x0B, 0x80, 0x80}), 128},
        {Hex({0x0B, 0x80, 0x81}), 129},
        // A handler reads its operands after the three-byte header.
        {Hex({0x41, 0x80, 0x80, 0x02, 0x00, 0x07, 0x00, 0x00, 0x00}), 128},
    };
    for (const LengthCase& c : cases) {
        // The text holds two brackets and three characters per byte: "[0B 7F ]" has 8, so (8 - 2)
        // / 3 = 2 bytes, and 125 filler bytes complete the 127.
        const size_t headerBytes = (c.header.size() - 2) / 3;
        VmFixture h;
        h.AddScenario("START", ".bytes " + c.header + " " + Filler(c.length - headerBytes) + "\nHINC 1\n");
        ASSERT_EQ(h.Pass(), 1);
        EXPECT_EQ(h.vm->GetProgramCounter(), c.length) << c.header;
        h.Run();
        EXPECT_EQ(h.vm->GetVariable(1), 1) << c.header;
        EXPECT_FALSE(h.vm->IsStopped());
    }
    VmFixture h;
    // Nine given bytes and 119 of filler make 128. The operands are little-endian: variable 2,
    // value 7.
    h.AddScenario("START", ".bytes " + Hex({0x41, 0x80, 0x80, 0x02, 0x00, 0x07, 0, 0, 0}) + Filler(119));
    h.Run();
    EXPECT_EQ(h.vm->GetVariable(2), 7);
}

TEST(Dispatch, OpcodesWithoutHandlerAreSkippedByTheirLength) {
    for (const char* line :
         {"OP 0x0B, b:1, b:2", "OP 0xC0", "PM2", "MPM2", "PPE", "BREAK", "OP 0xFF, d:0x12345678"}) {
        VmFixture h;
        h.AddScenario("START", std::string(line) + "\nHINC 1\n");
        ASSERT_EQ(h.Pass(), 1) << line;
        EXPECT_EQ(h.vm->GetCurrentOp(), CScriptVM::kWaitIdle) << line;
        h.Run();
        EXPECT_EQ(h.vm->GetVariable(1), 1) << line;
        EXPECT_TRUE(h.vm->IsEndReached()) << line;
    }
}

TEST(Dispatch, NothingStartsWhileGated) {
    VmFixture h;
    h.AddScenario("START", "HINC 1\nHINC 1\n");
    // Before the first pass the start scenario is still to be loaded.
    EXPECT_EQ(h.vm->GetCurrentOp(), CScriptVM::kWaitStartPending);
    // A bare Step neither loads the scenario nor runs any of it.
    EXPECT_EQ(h.vm->Step(), 1);
    EXPECT_EQ(h.vm->GetVariable(1), 0);

    ASSERT_EQ(h.Pass(), 1);  // loads START and runs its first instruction
    EXPECT_EQ(h.vm->GetVariable(1), 1);
    const uint32_t pc = h.vm->GetProgramCounter();

    // With running disabled a pass still returns 1, but the program counter must not move.
    h.vm->SetRunEnabled(false);
    EXPECT_EQ(h.Pass(), 1);
    EXPECT_EQ(h.vm->GetProgramCounter(), pc);
    h.vm->SetRunEnabled(true);
    EXPECT_EQ(h.Pass(), 1);
    EXPECT_EQ(h.vm->GetVariable(1), 2);
}

TEST(Dispatch, StartScenarioMissingEndsTheGame) {
    VmFixture h;
    EXPECT_EQ(h.vm->ContinueOp(0), 1);
    EXPECT_EQ(h.vm->Step(), 0);
    EXPECT_TRUE(h.vm->IsStopped());
}

TEST(Dispatch, LengthShorterThanItsHeaderIsFatal) {
    // The stated lengths are 1 and 0 for a two-byte header, and 2 for a three-byte one.
    for (const char* bytes : {"[42 01 03 00]", "[42 80 02 03 00]", "[42 00]"}) {
        VmFixture h;
        h.AddScenario("START", std::string(".bytes ") + bytes + "\nHINC 1\n");
        EXPECT_EQ(h.Run(), 1) << bytes;
        EXPECT_TRUE(h.vm->IsStopped()) << bytes;
        EXPECT_EQ(h.vm->GetLastMessage(), plat::Sjis(res::kScenarioCannotRun));
        EXPECT_EQ(h.vm->GetVariable(3), 0);
    }
}

TEST(Dispatch, OperandsPastTheInstructionEndReadAsZero) {
    VmFixture h;
    // HS 5 whose value word lies outside its 4-byte length; the HINC after it must
    // not be taken as its operand.
    h.AddScenario("START", "HS 5, 9\n.bytes [41 04 05 00]\nHINC 7\n");
    h.Run();
    EXPECT_EQ(h.vm->GetVariable(5), 0);
    EXPECT_EQ(h.vm->GetVariable(7), 1);
    EXPECT_FALSE(h.vm->IsStopped());
}

TEST(Dispatch, ValueWordsResolveWhenRead) {
    VmFixture h;
    h.AddScenario("START",
                  "HS 5, 33\n"
                  "HS 10, v5\n"                // variable 5
                  "HS 11, word(0xBFFFFFFF)\n"  // variable −1 reads 0
                  "HS 12, -7\n"
                  "HS 13, ?1\n"      // random below 1 is always 0
                  "HS 14, ?v20\n");  // random below a zero variable is 0
    // Starting from 99 proves that the zeros were written by the script and not just left over.
    h.vm->SetVariable(11, 99);
    h.vm->SetVariable(13, 99);
    h.vm->SetVariable(14, 99);
    h.Run();
    EXPECT_EQ(h.vm->GetVariable(10), 33);
    EXPECT_EQ(h.vm->GetVariable(11), 0);
    EXPECT_EQ(h.vm->GetVariable(12), -7);
    EXPECT_EQ(h.vm->GetVariable(13), 0);
    EXPECT_EQ(h.vm->GetVariable(14), 0);
}

}  // namespace
