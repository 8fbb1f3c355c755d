/*
 * Runs the text stream reader over hand-made and random byte streams, and checks the number
 * formatter, the string cutter and the compact character table that go with it. For the hand-made
 * streams each item is turned into a short text, the texts are joined, and the result is compared
 * with one expected string, so a table row holds just bytes and words. The random streams have no
 * expected items: there the test is that the reader stays inside its bytes and comes to an end.
 * Readers are built afresh for each stream, and only the random test touches shared state, the
 * seed of the random generator.
 */
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

#include "graphics/CompactCharTable.h"
#include "io/FileUtil.h"
#include "platform/Random.h"
#include "platform/TextCodec.h"
#include "textwnd/TextStream.h"

namespace {

using textstream::ItemKind;
using textstream::StreamKind;
using textstream::TextItem;
using textstream::TextStreamReader;
using Bytes = std::vector<uint8_t>;

std::string Hex(std::string_view bytes) {
    std::string out;
    char buffer[4];
    for (char c : bytes) {
        // The cast keeps a byte such as 0x82 from being sign-extended where char is signed: it
        // would format as FFFFFF82 and be cut to three digits by the four-byte buffer.
        std::snprintf(buffer, sizeof buffer, "%02X", static_cast<unsigned char>(c));
        out += buffer;
    }
    return out;
}

// One line per item: "run", "end-run", "end", "char 82A0", "half 41", or the code
// with the operands it carries.
std::string Describe(const TextItem& item) {
    switch (item.kind) {
        case ItemKind::RunStart: return "run";
        case ItemKind::RunEnd: return "end-run";
        case ItemKind::End: return "end";
        case ItemKind::Char: return (item.IsHalfWidth() ? "half " : "char ") + Hex(item.Text());
        case ItemKind::Skipped: return "skip " + std::to_string(item.code);
        case ItemKind::Code: break;
    }
    std::string out = "code " + std::to_string(item.code);
    // The fold appends a space and the decimal value for each argument, left to right, so add(2,
    // 10, 20, 30) yields " 2 10 20 30".
    auto add = [&](auto... values) { ((out += " " + std::to_string(values)), ...); };
    switch (item.code) {
        case 1: add(item.slot, item.red, item.green, item.blue); break;
        case 4:
        case 9: add(item.slot); break;
        case 7:
        case 8:
        case 17: add(item.value); break;
        case 10: add(item.variable, item.width, int(item.zeroPad)); break;
        case 11:
        case 12:
        case 16: add(item.first, item.last); break;
        case 19: out += " '" + item.voiceName + "'"; break;
        // Codes that land here show their number alone. A new code with operands needs a case
        // above, or a wrongly decoded operand would go unnoticed in the expected strings.
        default: break;
    }
    return out;
}

// Every item up to the end, in one string; the end must stay the end.
std::string Drain(const Bytes& bytes, StreamKind kind = StreamKind::Message) {
    TextStreamReader reader(bytes.data(), bytes.size(), kind);
    std::string out;
    // The limit is far above the item count of the longest table row, so a reader that gets stuck
    // ends in a failure and not in a hang.
    for (int guard = 0; guard < 1000; ++guard) {
        // Peeking before each step checks over the whole stream, inside and outside runs, that a
        // look ahead gives the very item that the next call returns.
        const TextItem peeked = reader.Peek();
        const TextItem item = reader.Next();
        EXPECT_EQ(Describe(peeked), Describe(item)) << "peek and next differ";
        out += Describe(item);
        if (item.kind == ItemKind::End) {
            EXPECT_TRUE(reader.AtEnd());
            // Asking once more past the end must give the end again, so a caller that reads on
            // gets no stray item.
            EXPECT_EQ(reader.Next().kind, ItemKind::End);
            return out;
        }
        out += " | ";
    }
    ADD_FAILURE() << "the reader never ended";
    return out;
}

// The kind stands last with a default, so rows for plain messages can leave it out.
struct DecoderCase {
    const char* what;
    Bytes bytes;
    const char* items;
    StreamKind kind = StreamKind::Message;
};

// A code cut short by the stream's end gives no item at all, while a run cut short still gives its
// end-run before the end. Operands are little-endian: 34 12 reads as 0x1234, or 4660, and 05 00 00
// 80 as the unsigned 2147483653. In the voice name row 26 letters precede 82 A0, so a cut at 27
// bytes would split that pair; the name stops at 26, and the rest up to the NUL is passed over,
// which leaves 06 as the next code.
TEST(TextStreamReader, DecodesCodesRunsAndTheirBrokenForms) {
    // 0x5C is the table code of "？" (8148), 0x7F that of "※" (81A6), 0x01 "ぁ".
    const std::vector<DecoderCase> cases = {
        {"empty stream", {}, "end"},
        {"table code, double byte, NUL",
         {0xFF, 0x01, 0x82, 0xA0, 0x00},
         "run | char 829F | char 82A0 | end-run | end"},
        {"5C 5C is table code 5C", {0xFF, 0x5C, 0x5C, 0x00}, "run | char 8148 | end-run | end"},
        {"5C 00 shows table code 5C", {0xFF, 0x5C, 0x00, 0x03}, "run | char 8148 | end-run | code 3 | end"},
        {"5C at the stream's end", {0xFF, 0x5C}, "run | char 8148 | end-run | end"},
        {"5C 7F is table code 7F", {0xFF, 0x5C, 0x7F, 0x00}, "run | char 81A6 | end-run | end"},
        {"5C before a double byte", {0xFF, 0x5C, 0x88, 0x9F, 0x00}, "run | char 889F | end-run | end"},
        {"7F x is half-width",
         {0xFF, 0x7F, 0x41, 0x7F, 0x5C, 0x7F, 0xB1, 0x00},
         "run | half 41 | half 5C | half B1 | end-run | end"},
        {"7F 00 is dropped and ends the run",
         {0xFF, 0x01, 0x7F, 0x00, 0x03},
         "run | char 829F | end-run | code 3 | end"},
        {"7F at the stream's end", {0xFF, 0x7F}, "run | end-run | end"},
        {"7F before a control byte writes nothing",
         {0xFF, 0x7F, 0x09, 0x7F, 0x41, 0x00},
         "run | half 41 | end-run | end"},
        {"lead byte at the stream's end", {0xFF, 0x01, 0x82}, "run | char 829F | end-run | end"},
        {"lead byte before the NUL", {0xFF, 0x82, 0x00, 0x06}, "run | end-run | code 6 | end"},
        {"run without its NUL", {0xFF, 0x02}, "run | char 82A0 | end-run | end"},
        {"codes without operands",
         {0x00, 0x02, 0x03, 0x05, 0x06, 0x0D, 0x0E, 0x0F, 0x12, 0x14, 0xFE},
         "code 0 | code 2 | code 3 | code 5 | code 6 | code 13 | code 14 | code 15 | code 18 | code 20 | "
         "code 254 "
         "| end"},
        {"codes with operands",
         {0x01, 2, 10, 20,   30, 0x04, 7,    0x07, 9, 0x08, 0x05, 0x00, 0x00, 0x80, 0x09, 3,    0x0A, 0x34,
          0x12, 5, 1,  0x0B, 1,  4,    0x0C, 2,    3, 0x10, 5,    6,    0x11, 0x78, 0x56, 0x34, 0x12},
         "code 1 2 10 20 30 | code 4 7 | code 7 9 | code 8 2147483653 | code 9 3 | code 10 4660 5 1 | "
         "code 11 1 4 | code 12 2 3 | code 16 5 6 | code 17 305419896 | end"},
        {"voice name", {0x13, 'V', '0', '1', 0x00, 0x03}, "code 19 'V01' | code 3 | end"},
        {"voice name cut at 27 bytes on a character boundary",
         {0x13, 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A',  'A',  'A', 'A',  'A',
          'A',  'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 0x82, 0xA0, 'B', 0x00, 0x06},
         "code 19 'AAAAAAAAAAAAAAAAAAAAAAAAAA' | code 6 | end"},
        {"stream ends right after code 9", {0x09, 0x04}, "code 9 4 | end"},
        {"stream ends right after code 10", {0x0A, 0x01, 0x00, 0x03, 0x00}, "code 10 1 3 0 | end"},
        {"truncated colour", {0x01, 0x00, 0xFF}, "end"},
        {"truncated value word", {0x03, 0x08, 0x01, 0x02, 0x03}, "code 3 | end"},
        {"truncated number", {0x0A, 0x01, 0x00, 0x03}, "end"},
        {"truncated name slot", {0x04}, "end"},
        {"truncated face", {0x11, 0x01}, "end"},
        {"voice name without its NUL", {0x13, 'V', '0', '1'}, "end"},
        {"preamble: its own codes, every other byte alone",
         {0x01, 0x02, 0x08, 1, 0, 0, 0, 0xFF, 0x11, 2, 0, 0, 0, 0x13, 'A', 0x00, 0x04, 0x12},
         "skip 1 | code 2 | code 8 1 | skip 255 | code 17 2 | code 19 'A' | skip 4 | code 18 | end",
         StreamKind::MultiLinePreamble},
        {"line: its own codes, every other byte alone",
         {0x00, 0x04, 3, 0x08, 0x09, 1, 0x06, 0x13, 0xFF, 0x01, 0x00},
         "code 0 | code 4 3 | skip 8 | code 9 1 | code 6 | skip 19 | run | char 829F | end-run | end",
         StreamKind::MultiLineLine},
    };
    for (const DecoderCase& c : cases) EXPECT_EQ(Drain(c.bytes, c.kind), c.items) << c.what;
}

TEST(TextStreamReader, PeekLeavesTheRunWhereItWas) {
    const Bytes bytes = {0xFF, 0x01, 0x02, 0x00};
    TextStreamReader reader(bytes.data(), bytes.size());
    EXPECT_EQ(reader.Next().kind, ItemKind::RunStart);
    EXPECT_TRUE(reader.InRun());
    const size_t at = reader.Offset();
    EXPECT_EQ(Describe(reader.Peek()), "char 829F");
    EXPECT_EQ(reader.Offset(), at);
    EXPECT_TRUE(reader.InRun());
    EXPECT_EQ(Describe(reader.Next()), "char 829F");
    // The run mark and the first character are consumed, which leaves 02 and the closing NUL.
    EXPECT_EQ(reader.Remaining(), 2u);
}

// Bytes of every kind, biased towards the codes and run bytes that carry operands
// or escapes; each stream sits in a buffer of its exact size so that the sanitizers
// see any read past its end. Every stream must come to its end.
TEST(TextStreamReader, RandomStreamsStayInsideTheirBytes) {
    static const uint8_t kInteresting[] = {0x00, 0x01, 0x04, 0x08, 0x09, 0x0A, 0x11,
                                           0x13, 0x5C, 0x7F, 0x82, 0xA0, 0xFF, 0x41};
    // A fixed seed keeps the streams the same from run to run, so a failing round can be repeated.
    plat::SeedRandom(1234);
    for (int round = 0; round < 3000; ++round) {
        Bytes bytes(static_cast<size_t>(plat::Random() % 40));
        for (uint8_t& b : bytes) {
            const int r = plat::Random();
            // The lowest bit chooses the source: r = 5 is odd and takes entry 2 of the list, 0x04,
            // while r = 0x820 is even and gives the byte 0x82.
            b = r & 1 ? kInteresting[(r >> 1) % sizeof kInteresting] : static_cast<uint8_t>(r >> 4);
        }
        for (StreamKind kind :
             {StreamKind::Message, StreamKind::MultiLinePreamble, StreamKind::MultiLineLine}) {
            TextStreamReader reader(bytes.data(), bytes.size(), kind);
            size_t steps = 0;
            while (reader.Next().kind != ItemKind::End) {
                ASSERT_LE(reader.Offset(), bytes.size());
                // The bound leaves room for items that use up no byte, such as the end of a run
                // without its NUL: FF 01 gives three items from two bytes, below the limit of 6.
                ASSERT_LT(++steps, 2 * bytes.size() + 2) << "the reader does not advance";
            }
            EXPECT_TRUE(reader.AtEnd());
        }
    }
}

// The width counts digits and fillers but not the sign, so -5 at width 3 takes four characters. A
// number longer than its width is written whole, as 12345 at width 2. INT_MIN is here because its
// magnitude, 2147483648, does not fit in an int32_t.
TEST(TypedNumber, WritesFullWidthDigitsWithFillersAndSign) {
    struct Case {
        int32_t value;
        uint8_t width;
        bool zeroPad;
        const char* utf8;
    };
    const Case cases[] = {
        {-5, 3, true, "－００５"},
        {123, 5, false, "　　１２３"},
        {0, 0, false, "０"},
        {0, 3, false, "　　０"},
        {12345, 2, false, "１２３４５"},
        {INT_MIN, 0, false, "－２１４７４８３６４８"},
        {INT_MAX, 0, false, "２１４７４８３６４７"},
        {7, 40, true, "０００００００００００００００７"},  // at most 16 characters
    };
    for (const Case& c : cases) {
        EXPECT_EQ(textstream::FormatTypedNumber(c.value, c.width, c.zeroPad), plat::Utf8ToCp932(c.utf8))
            << c.value << " width " << int(c.width);
    }
}

// The kept text ends at the limit, at a NUL or before a lead byte that lacks its trail, whichever
// comes first. With "ab", 82 A0 and "c", a limit of 3 falls inside the pair and keeps "ab", and a
// limit of 4 keeps the pair too.
TEST(CutAtCharBoundary, NeverSplitsACharacter) {
    struct Case {
        std::string text;
        size_t max;
        std::string kept;
    };
    // Kept as a string of its own because a "c" written straight after \xA0 in a literal would be
    // read as a further hex digit.
    const std::string a = "\x82\xA0";  // あ
    const Case cases[] = {
        {"ab" + a + "c", 3, "ab"},
        {"ab" + a + "c", 4, "ab" + a},
        {"ab" + a + "c", 99, "ab" + a + "c"},
        {std::string("ab\0cd", 5), 99, "ab"},
        {"ab\x82", 99, "ab"},  // a lead byte without its trail
        {std::string("ab\x82\0cd", 6), 99, "ab"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textstream::CutAtCharBoundary(c.text, c.max), c.kept) << Hex(c.text);
}

TEST(CompactCharTable, HoldsDistinctDoubleByteCharactersAndFindsThemBack) {
    std::set<std::u32string> seen;
    for (int code = CompactCharTable::kFirstCode; code <= CompactCharTable::kLastCode; ++code) {
        const uint8_t* wide = CompactCharTable::Lookup(static_cast<uint8_t>(code));
        // Stops the test here, since the lines below read through the pointer.
        ASSERT_NE(wide, nullptr);
        const char pair[2] = {static_cast<char>(wide[0]), static_cast<char>(wide[1])};
        EXPECT_EQ(CharLengthSjis(pair), 2) << code;
        const char32_t unicode = plat::Cp932CharToUnicode(static_cast<uint16_t>(wide[0] << 8 | wide[1]));
        EXPECT_NE(unicode, 0u) << code;
        // Two codes for one character would leave the search back from character to code without a
        // single answer, so a repeat fails here, by way of the insert that reports false.
        EXPECT_TRUE(seen.insert(std::u32string(1, unicode)).second) << "repeated at code " << code;
        EXPECT_EQ(CompactCharTable::CodeFor(wide[0], wide[1]), code);
    }
    EXPECT_EQ(CompactCharTable::Lookup(0x00), nullptr);
    EXPECT_EQ(CompactCharTable::Lookup(0x81), nullptr);
    // Zero can stand for "no code" because code 0x00 has no character of its own, as checked
    // above.
    EXPECT_EQ(CompactCharTable::CodeFor(0x88, 0x9F), 0);  // 亜: not in the table
    // Every hiragana has a code.
    for (int trail = 0x9F; trail <= 0xF1; ++trail)
        EXPECT_NE(CompactCharTable::CodeFor(0x82, uint8_t(trail)), 0);
}

}  // namespace
