/*
 * Feeds small assembled scenarios to the interpreter and checks whether each loads and runs or is
 * refused. A table of directives, each put before the same valid program, drives one parameterised
 * test, and every case gets a fixture of its own. Separate tests cover an absent entry, code
 * without an end instruction and a long name. Where a loaded program is to run, EndOp comes
 * between the load and Run.
 */
#include <gtest/gtest.h>

#include "VmFixture.h"
#include "platform/Sjis.h"
#include "res/ScriptStrings.h"

namespace {

struct LoaderCase {
    const char* what;
    const char* header;   // directives put before a small valid program
    const char* message;  // nullptr: loads
};

// The program's code is 14 bytes long, so a label at 14 points just past the last byte and still
// loads, while 15 is the first offset refused.
const LoaderCase kLoaderCases[] = {
    {"good file", "", nullptr},
    {"label at the very end of the code", ".label 14", nullptr},
    {"wrong magic", ".magic \"KAVEL_TRX\"", res::kScenarioCannotRun},
    {"debug kind", ".kind debug", res::kScenarioDebugKind},
    {"unknown kind", ".kind 0x1234", res::kScenarioCannotRun},
    {"wrong scramble type", ".scramble 0x11", res::kScenarioCannotRun},
    {"shorter than the header fields", ".truncate 16", res::kScenarioCannotRun},
    {"shorter than the magic", ".truncate 5", res::kScenarioCannotRun},
    {"header size below 8", ".headersize 4", res::kScenarioCannotRun},
    {"header size not a multiple of 4", ".headersize 10", res::kScenarioCannotRun},
    {"header beyond the file", ".headersize 4000", res::kScenarioCannotRun},
    {"label beyond the code", ".label 15", res::kScenarioCannotRun},
};

class LoaderTest : public testing::TestWithParam<LoaderCase> {};

TEST_P(LoaderTest, ChecksTheFileAndReportsWhatIsWrong) {
    const LoaderCase& c = GetParam();
    // 14 bytes of code: HS (8), HINC (4), ED (2)
    const std::string source = std::string(c.header) + "\nHS 1, 41\nHINC 1\nOP 0\n";
    VmFixture h;
    const int loaded = h.vm->LoadScenarioBytes("START", tlasm::AssembleOrThrow(source));
    if (!c.message) {
        ASSERT_EQ(loaded, 1) << c.what;
        EXPECT_FALSE(h.vm->IsStopped());
        EXPECT_EQ(h.vm->GetLastMessage(), "");
        h.vm->EndOp();
        h.Run();
        // 41 from HS plus one from HINC: the code was unscrambled correctly and both instructions
        // ran.
        EXPECT_EQ(h.vm->GetVariable(1), 42) << c.what;
        EXPECT_TRUE(h.vm->IsEndReached());
    } else {
        EXPECT_EQ(loaded, 0) << c.what;
        EXPECT_TRUE(h.vm->IsStopped()) << c.what;
        EXPECT_EQ(h.vm->GetLastMessage(), plat::Sjis(c.message)) << c.what;
        EXPECT_EQ(h.vm->Step(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, LoaderTest, testing::ValuesIn(kLoaderCases));

TEST(Loader, MissingEntryStopsWithoutAMessageOfItsOwn) {
    VmFixture h;
    EXPECT_EQ(h.vm->LoadScenario("NOSUCH"), 0);
    EXPECT_TRUE(h.vm->IsStopped());
    // The empty message tells this failure apart from a refused file, which leaves one of the
    // texts in the table.
    EXPECT_EQ(h.vm->GetLastMessage(), "");
}

TEST(Loader, CodeRunningOffItsEndMeetsTheZeroTail) {
    // The scramble must not reach the tail: unscrambled zero bytes there read as ED.
    VmFixture h;
    ASSERT_EQ(h.vm->LoadScenarioBytes("START", tlasm::AssembleOrThrow("HINC 3\n")), 1);
    h.vm->EndOp();
    // Two steps: HINC itself, then the ED read from the tail.
    EXPECT_EQ(h.Run(10), 2);
    EXPECT_TRUE(h.vm->IsEndReached());
    EXPECT_FALSE(h.vm->IsStopped());
    EXPECT_EQ(h.vm->GetVariable(3), 1);
}

TEST(Loader, KeepsTheWholeScenarioName) {
    VmFixture h;
    ASSERT_EQ(h.vm->LoadScenarioBytes("CHAPTER_0012", tlasm::AssembleOrThrow("OP 0\n")), 1);
    EXPECT_EQ(h.vm->GetScenarioName(), "CHAPTER_0012");
}

}  // namespace
