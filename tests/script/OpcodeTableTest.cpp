// The one opcode table: a row added twice, or out of order, would shadow another.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "script/OpcodeTable.h"

namespace {

TEST(OpcodeTable, EachOpcodeAndMnemonicHasOneRowFoundBothWays) {
    std::set<std::string> mnemonics;
    int previous = -1;
    for (const OpcodeRow& row : OpcodeTable::Rows()) {
        EXPECT_GT(int(row.op), previous) << "row " << int(row.op) << " out of order or twice";
        previous = row.op;
        EXPECT_EQ(OpcodeTable::Find(row.op), &row);
        ASSERT_NE(row.form, nullptr);
        // The special kinds carry their layout in the kind, not in the form.
        if (row.kind != OperandKind::Plain) {
            EXPECT_STREQ(row.form, "") << row.mnemonic;
        }
        if (!row.mnemonic) continue;
        EXPECT_TRUE(mnemonics.insert(row.mnemonic).second) << row.mnemonic << " twice";
        EXPECT_EQ(OpcodeTable::Find(row.mnemonic), &row);
    }
    EXPECT_EQ(OpcodeTable::Find(uint8_t{0x0B}), nullptr);
    EXPECT_EQ(OpcodeTable::Find("NOPE"), nullptr);
    // The interpreter's own ends of a script: ED has no handler, it is Step's.
    EXPECT_EQ(OpcodeTable::Find(uint8_t{0x00})->handler, nullptr);
    EXPECT_NE(OpcodeTable::Find("HS")->handler, nullptr);
}

}  // namespace
