// The already-read bits of text blocks hold every block number below 2^24, as
// KIDSET's numbers may be, and no more.
#include <gtest/gtest.h>

#include "VmFixture.h"
#include "script/BitFlags.h"
#include "script/ScriptVM.h"

namespace {

TEST(ReadBlockCap, EveryBitBelowTheCapIsRememberedAndNoneAbove) {
    struct Case {
        uint32_t bit;
        bool kept;
    } cases[] = {
        {2047, true},     {2048, true},     {2097151, true},   {2097152, true},      {3000000, true},
        {16777214, true}, {16777215, true}, {16777216, false}, {0xFFFFFFFFu, false},
    };
    for (const Case& c : cases) {
        CBitFlags bits;
        bits.SetBit(c.bit, true);
        EXPECT_EQ(bits.GetBit(c.bit), c.kept) << c.bit;
        EXPECT_LE(uint64_t(bits.GetBitCount()), CBitFlags::kMaxBits) << c.bit;
        if (c.kept) {
            EXPECT_GT(bits.GetBitCount(), c.bit);
            EXPECT_FALSE(bits.GetBit(c.bit - 1)) << c.bit;
        }
    }
    // Growing one bit after another reaches the last bit as well.
    CBitFlags bits;
    for (uint32_t bit = 1000; bit < CBitFlags::kMaxBits; bit = bit * 3 + 1) bits.SetBit(bit, true);
    bits.SetBit(uint32_t(CBitFlags::kMaxBits - 1), true);
    EXPECT_TRUE(bits.GetBit(uint32_t(CBitFlags::kMaxBits - 1)));
    EXPECT_TRUE(bits.GetBit(3001));
    EXPECT_EQ(bits.GetByteSize(), CBitFlags::kMaxBits / 8);
    EXPECT_FALSE(bits.Grow(1));
}

TEST(ReadBlockCap, KidsetOfAHighBlockIsReadTheSecondTime) {
    VmFixture h;
    h.AddScenario("START", "KIDSET 3000000\nKIDEND\nKIDSET 3000000\nED\n");
    CScriptVM& vm = *h.vm;
    vm.ContinueOp(0);  // loads START
    ASSERT_TRUE(vm.Step());
    EXPECT_EQ(vm.GetSkipModeBits() & 2, 0);  // not read yet
    ASSERT_TRUE(vm.Step());
    EXPECT_TRUE(vm.ReadBlocks().GetBit(3000000));
    ASSERT_TRUE(vm.Step());
    EXPECT_EQ(vm.GetSkipModeBits() & 2, 2);  // read before: the read skip may pass it
}

}  // namespace
