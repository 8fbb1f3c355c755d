// Text drawn into slots: the inline item stream, numbers, the wrapped block and the
// labels, laid out with the fake font (a character is a solid box one pixel smaller
// than its advance and its cell; half-width characters advance by half the height).
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/Surface.h"
#include "graphics/VramManager.h"
#include "graphics/VramText.h"
#include "platform/Sjis.h"
#include "platform/TextCodec.h"
#include "res/AppText.h"
#include "support/FakeFont.h"

namespace {

uint32_t PixelOf(const CSurface& s, int32_t x, int32_t y) {
    const uint8_t* p = s.GetBits() + int64_t(y) * s.GetStride() + x * 4;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

// Row y of the slot as '#' (not black) and '.' (black), from x0 for n pixels.
std::string Row(const CSurface& s, int32_t y, int32_t x0, int32_t n) {
    std::string out;
    for (int32_t x = x0; x < x0 + n; ++x) out += PixelOf(s, x, y) ? '#' : '.';
    return out;
}

std::string Boxes(std::initializer_list<std::pair<int, int>> runs) {
    // runs of (lit, dark) pixels
    std::string out;
    for (auto [lit, dark] : runs) out += std::string(size_t(lit), '#') + std::string(size_t(dark), '.');
    return out;
}

class VramTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(vram.SetupSlot(5, 400, 120));
        vram.SetRepaintHandler([this](const plat::RECT& r) { repaints.push_back(r); });
        vars.assign(16, 0);
    }

    void Pr(const std::vector<uint8_t>& text) {
        vram.DrawTextToSlot(5, 10, 4, text.data(), int32_t(text.size()), reader);
    }
    const CSurface& Slot() { return *vram.GetSlot(5); }

    test::ScopedFakeFonts fonts;
    CVramManager vram;
    // The script's variables as the interpreter would read them.
    std::vector<int32_t> vars;
    CVramManager::VariableReader reader = [this](int32_t i) {
        return i >= 0 && size_t(i) < vars.size() ? vars[size_t(i)] : 0;
    };
    std::vector<plat::RECT> repaints;
};

TEST(FormatNumber, DigitsSignsPaddingAndWidths) {
    struct Case {
        int32_t value, minDigits;
        bool zeroPad, halfWidth;
        const char* expected;  // UTF-8
    } const cases[] = {
        {42, 4, true, true, "0042"},
        {-42, 4, false, true, "-  42"},
        {5, 2, false, false, "　５"},
        {-7, 3, true, false, "－００７"},
        {0, 0, false, true, "0"},
        {12345, 2, false, true, "12345"},
        {INT_MIN, 0, false, true, "-2147483648"},
        {907, 5, false, false, "　　９０７"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plat::Cp932ToUtf8(FormatNumber(c.value, c.minDigits, c.zeroPad, c.halfWidth)), c.expected)
            << c.value << " " << c.minDigits;
    }
    const auto variable = [](int32_t i) { return i == 3 ? -42 : 7; };
    std::string buffer = "stale";
    FormatVarNumber(variable, 3, 2, true, buffer, true);
    EXPECT_EQ(buffer, "-42");
    FormatVarNumber(nullptr, 3, 2, true, buffer, true);
    EXPECT_EQ(buffer, "00") << "no variables read as 0";
}

TEST_F(VramTextTest, RunBytesSingleTableEscapeAndTwoByte) {
    // 7F 41: 'A' as a one-byte character (7 px box, advance 8); 41: the table's
    // two-byte character for that code (15 px, advance 16); 5C 5C: the code 0x5C
    // as a table character; 82 A0: a two-byte character as it stands.
    Pr({0xFF, 0x7F, 0x41, 0x41, 0x5C, 0x5C, 0x82, 0xA0, 0x00, 0x00});
    EXPECT_EQ(Row(Slot(), 8, 10, 64), Boxes({{7, 1}, {15, 1}, {15, 1}, {15, 1}}) + "........");
    // White by default; the repaint is not asked for a slot that is not shown.
    EXPECT_EQ(PixelOf(Slot(), 10, 8), 0xFFFFFFu);
    EXPECT_TRUE(repaints.empty());
}

TEST_F(VramTextTest, RunsEndAsTheMessageWindowsReadThem) {
    // One reader for every run: a lead byte or 0x7F right before the run's 0x00 is
    // dropped and the run ends there, so the colour item after it is a colour and the
    // next run's 'B' (7F 42) is drawn in it; the 0x00 is never a second byte.
    const std::vector<uint8_t> colourThenB = {0x01, 0x10, 0x20, 0x30, 0xFF, 0x7F, 0x42, 0x00};
    struct Case {
        const char* what;
        std::vector<uint8_t> run;
        std::string row;
        int32_t bAt;  // x of the 'B'
    } const cases[] = {
        {"lead byte before the 0x00", {0xFF, 0x7F, 0x41, 0x82, 0x00}, Boxes({{7, 1}, {7, 1}}), 18},
        {"0x7F before the 0x00", {0xFF, 0x7F, 0x41, 0x7F, 0x00}, Boxes({{7, 1}, {7, 1}}), 18},
        // A trailing escape shows the table character of 0x5C itself.
        {"0x5C before the 0x00", {0xFF, 0x5C, 0x00}, Boxes({{15, 1}, {7, 1}}), 26},
        {"0x7F before a control byte", {0xFF, 0x7F, 0x09, 0x7F, 0x41, 0x00}, Boxes({{7, 1}, {7, 1}}), 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vram.ClearSlot(5, 0, 0, 0);
        vram.textColour[0] = vram.textColour[1] = vram.textColour[2] = 255;
        std::vector<uint8_t> text = c.run;
        text.insert(text.end(), colourThenB.begin(), colourThenB.end());
        Pr(text);
        EXPECT_EQ(Row(Slot(), 8, 10, int32_t(c.row.size()) + 16), c.row + std::string(16, '.'));
        EXPECT_EQ(PixelOf(Slot(), 10, 8), 0xFFFFFFu);
        EXPECT_EQ(PixelOf(Slot(), c.bAt, 8), 0x102030u);
    }
}

TEST_F(VramTextTest, ColourItemStaysForLaterTexts) {
    Pr({0x01, 0x10, 0x20, 0x30, 0xFF, 0x7F, 0x41, 0x00});
    EXPECT_EQ(PixelOf(Slot(), 10, 8), 0x102030u);  // red in the third byte
    vram.DrawTextToSlot(5, 10, 40, std::vector<uint8_t>{0xFF, 0x7F, 0x42, 0x00}.data(), 4, reader);
    EXPECT_EQ(PixelOf(Slot(), 10, 44), 0x102030u);
    vram.DrawWrappedText(5, 10, 80, "x");
    EXPECT_EQ(PixelOf(Slot(), 10, 84), 0x102030u);
}

TEST_F(VramTextTest, TextStopsAtItsLength) {
    struct Case {
        const char* what;
        std::vector<uint8_t> text;
        std::string row;
    } const cases[] = {
        {"run without its end byte", {0xFF, 0x7F, 0x41, 0x7F, 0x42}, Boxes({{7, 1}, {7, 1}}) + "........"},
        {"lead byte without its trail", {0xFF, 0x7F, 0x41, 0x82}, Boxes({{7, 1}}) + std::string(16, '.')},
        {"0x7F at the end", {0xFF, 0x7F, 0x41, 0x7F}, Boxes({{7, 1}}) + std::string(16, '.')},
        {"colour item cut short",
         {0xFF, 0x7F, 0x41, 0x00, 0x01, 0x00},
         Boxes({{7, 1}}) + std::string(16, '.')},
        {"end item, then more",
         {0xFF, 0x7F, 0x41, 0x00, 0x00, 0xFF, 0x7F, 0x41, 0x00},
         Boxes({{7, 1}}) + std::string(16, '.')},
        {"unknown items skipped",
         {0x02, 0x03, 0xFF, 0x7F, 0x41, 0x00},
         Boxes({{7, 1}}) + std::string(16, '.')},
    };
    for (const Case& c : cases) {
        vram.ClearSlot(5, 0, 0, 0);
        Pr(c.text);
        EXPECT_EQ(Row(Slot(), 8, 10, 24), c.row) << c.what;
        EXPECT_EQ(vram.textColour[0], 255) << c.what;  // a cut colour item changes nothing
    }
}

TEST_F(VramTextTest, NumberItemsDrawInPairsAndRepaintTheirWidth) {
    vars[3] = -42;
    vram.DisplaySlot(5, 4, 2);
    repaints.clear();
    // variable 3, 0 digits minimum, no padding, half width: "-42" drawn as "-4", "2".
    Pr({0x0A, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00});
    EXPECT_EQ(Row(Slot(), 8, 10, 28), Boxes({{7, 1}, {7, 1}, {7, 1}}) + "....");
    ASSERT_EQ(repaints.size(), 1u);
    const plat::RECT r = repaints[0];
    EXPECT_EQ(r.left, 10 - 2 - 4);
    EXPECT_EQ(r.top, 4 - 2 - 2);
    EXPECT_EQ(r.right, 10 + 24 + 2 - 4);
    EXPECT_EQ(r.bottom, 4 + 16 + 2 - 2);

    // Full width with padding to 3 digits: "－０４２".
    vram.ClearSlot(5, 0, 0, 0);
    Pr({0x0A, 0x03, 0x00, 0x03, 0x01, 0x00});
    EXPECT_EQ(Row(Slot(), 8, 10, 68), Boxes({{15, 1}, {15, 1}, {15, 1}, {15, 1}}) + "....");
}

TEST_F(VramTextTest, WrappedTextFollowsTheLayout) {
    // Default layout: 30 bytes a line, one space of indent from line 2, 80 bytes.
    auto chars = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += "#######.";
        return s;
    };
    vram.DrawWrappedText(5, 0, 0, std::string(20, 'a').c_str());
    EXPECT_EQ(Row(Slot(), 5, 0, 168), chars(20) + "........");
    EXPECT_EQ(Row(Slot(), 23, 0, 8), "........");  // no second line

    vram.ClearSlot(5, 0, 0, 0);
    vram.DrawWrappedText(5, 0, 0, std::string(95, 'a').c_str());
    EXPECT_EQ(Row(Slot(), 5, 0, 248), chars(30) + "........");                // line 0 at y 0
    EXPECT_EQ(Row(Slot(), 23, 0, 248), chars(30) + "........");               // line 1 at y 18
    EXPECT_EQ(Row(Slot(), 41, 0, 248), "........" + chars(29) + "........");  // indented, 29 bytes
    EXPECT_EQ(Row(Slot(), 59, 0, 8), "........");                             // the maximum decides: 3 lines

    // A layout of 8 a line without indent: 17 bytes make 3 lines.
    vram.SetTextLayout(8, 5, 0, 80, 0);
    vram.ClearSlot(5, 0, 0, 0);
    vram.DrawWrappedText(5, 0, 0, std::string(17, 'a').c_str());
    EXPECT_EQ(Row(Slot(), 41, 0, 24), chars(1) + "................");
}

TEST_F(VramTextTest, SettingsAreClampedOrIgnored) {
    vram.SetFontHeight(0);
    EXPECT_EQ(vram.textHeight, 16);
    vram.SetFontHeight(24);
    EXPECT_EQ(vram.textHeight, 24);
    // No taller than a 640x480 picture can show.
    vram.SetFontHeight(16000);
    EXPECT_EQ(vram.textHeight, kMaxTextHeight);
    EXPECT_EQ(kMaxTextHeight, 480);
    struct Case {
        int32_t cpl, indent, expectCpl, expectIndent;
    } const cases[] = {{0, 0, 1, 0}, {1000, 300, 255, 254}, {30, -3, 30, 0}, {10, 10, 10, 9}};
    for (const Case& c : cases) {
        vram.SetTextLayout(c.cpl, 2, c.indent, 80, 1);
        EXPECT_EQ(vram.layoutCharsPerLine, c.expectCpl);
        EXPECT_EQ(vram.layoutIndent, c.expectIndent);
    }
    vram.SetFontStyle(0, 1);
    EXPECT_EQ(vram.textBold, 0);
    EXPECT_EQ(vram.textItalic, 1);
}

TEST_F(VramTextTest, DrawStringsReportTheirRectangleAndColour) {
    CSurface surface;
    ASSERT_TRUE(surface.Create32(200, 60, false));
    plat::RECT out{};
    ASSERT_TRUE(vram.DrawStringToSurface(&surface, 3, 4, "abc", false, &out, 20, 0x102030, 1));
    EXPECT_EQ(out.left, 3);
    EXPECT_EQ(out.top, 4);
    EXPECT_EQ(out.right, 3 + 3 * 20);
    EXPECT_EQ(out.bottom, 4 + 20);
    EXPECT_EQ(PixelOf(surface, 3, 5), 0x102030u);
    ASSERT_TRUE(vram.DrawStringSpaced(&surface, 0, 30, "ab", false, &out, 10, 0xFFFFFF, 4, 7));
    EXPECT_EQ(out.right, 0 + 2 * 10);
    EXPECT_EQ(out.bottom, 30 + 10 + 7);
    EXPECT_EQ(Row(surface, 32, 0, 20), Boxes({{4, 5}, {4, 7}}));  // advance 5 + spacing 4
    EXPECT_FALSE(vram.DrawStringToSurface(nullptr, 0, 0, "a", false, &out, 10, 0, 0));
    EXPECT_FALSE(vram.DrawStringToSurface(&surface, 0, 0, nullptr, false, &out, 10, 0, 0));
    EXPECT_FALSE(vram.DrawStringToSurfaceEx(&surface, 0, 0, "a", false, nullptr, 10, 0, 0, 0, 0));
}

TEST_F(VramTextTest, EmptySlotsAndMissingTextDrawNothing) {
    const std::vector<uint8_t> text{0xFF, 0x7F, 0x41, 0x00};
    vram.DrawTextToSlot(6, 0, 0, text.data(), 4, reader);  // empty slot
    vram.DrawTextToSlot(-1, 0, 0, text.data(), 4, reader);
    vram.DrawWrappedText(5, 0, 0, nullptr);
    vram.DrawTextToSlot(5 + 128, 10, 4, text.data(), 4, reader);  // slot numbers wrap at 128
    EXPECT_EQ(Row(Slot(), 8, 10, 8), "#######.");
}

TEST_F(VramTextTest, FontsAreMadeInTheGivenRowElseTheTablesFirst) {
    std::vector<plat::FontSpec> made;
    plat::SetFontFactory([&made](const plat::FontSpec& spec) {
        made.push_back(spec);
        return std::make_unique<test::FakeFont>(spec);
    });
    const std::vector<uint8_t> text{0xFF, 0x7F, 0x41, 0x00};
    vram.DrawTextToSlot(5, 0, 0, text.data(), 4, reader);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].faceName, plat::Sjis(res::app::kFontGothic));
    EXPECT_EQ(made[0].charSet, SHIFTJIS_CHARSET);

    FontEntry row{};
    std::strcpy(row.face, "Other Face");
    row.charSet = ANSI_CHARSET;
    vram.SetFontEntry(&row);
    vram.SetFontStyle(0, 1);
    vram.DrawWrappedText(5, 0, 40, "x");
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[1].faceName, "Other Face");
    EXPECT_EQ(made[1].charSet, ANSI_CHARSET);
    EXPECT_TRUE(made[1].italic);
    EXPECT_EQ(made[1].weight, plat::FW_NORMAL);
}

}  // namespace
