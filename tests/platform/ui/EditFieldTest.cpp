// The one-line edit field: CP932 characters typed and erased whole, the caret
// walking characters (a trail byte that looks like a lead byte included), the
// length limit and read-only.
#include <gtest/gtest.h>

#include "platform/Sjis.h"
#include "platform/TextInput.h"
#include "platform/Window.h"
#include "platform/ui/Custom.h"

namespace {

plat::MSG Msg(uint32_t message, plat::WPARAM w) {
    plat::MSG m{};
    m.message = message;
    m.wParam = w;
    return m;
}

void Type(plat::ui::EditField& e, const std::string& cp932) {
    for (uint16_t code : plat::Cp932Chars(cp932)) EXPECT_TRUE(e.Handle(Msg(plat::WM_CHAR, code)));
}

}  // namespace

TEST(EditField, TypesAndErasesWholeCharacters) {
    plat::ui::EditField e;
    // "表" is 0x95 0x5C and "ソ" 0x83 0x5C: their trail bytes are '\' in ASCII.
    const std::string text = plat::Sjis("a表ソb");
    Type(e, text);
    EXPECT_EQ(e.Text(), text);
    EXPECT_EQ(e.Caret(), text.size());
    e.Handle(Msg(plat::WM_KEYDOWN, plat::VK_LEFT));  // before "b"
    e.Handle(Msg(plat::WM_KEYDOWN, plat::VK_LEFT));  // before "ソ"
    EXPECT_EQ(e.Caret(), 3u);
    e.Handle(Msg(plat::WM_KEYDOWN, plat::VK_BACK));  // "表" goes whole
    EXPECT_EQ(e.Text(), plat::Sjis("aソb"));
    e.Handle(Msg(plat::WM_KEYDOWN, plat::VK_DELETE));  // "ソ" goes whole
    EXPECT_EQ(e.Text(), "ab");
    e.Handle(Msg(plat::WM_KEYDOWN, plat::VK_HOME));
    Type(e, plat::Sjis("日"));
    EXPECT_EQ(e.Text(), plat::Sjis("日ab"));
    // Enter, Esc and Tab belong to the dialog; control characters are not typed.
    EXPECT_FALSE(e.Handle(Msg(plat::WM_KEYDOWN, plat::VK_RETURN)));
    EXPECT_FALSE(e.Handle(Msg(plat::WM_KEYDOWN, plat::VK_TAB)));
    EXPECT_FALSE(e.Handle(Msg(plat::WM_CHAR, 0x0D)));
    EXPECT_EQ(e.Text(), plat::Sjis("日ab"));
}

TEST(EditField, KeepsItsLimitAndReadOnly) {
    plat::ui::EditField e;
    e.SetLimit(4);
    Type(e, plat::Sjis("abc日"));  // "日" would make 5 bytes
    EXPECT_EQ(e.Text(), "abc");
    e.SetReadOnly(true);
    Type(e, "d");
    e.Handle(Msg(plat::WM_KEYDOWN, plat::VK_BACK));
    EXPECT_EQ(e.Text(), "abc");
    e.SetText("abcdefgh");  // held to the limit too
    EXPECT_EQ(e.Text(), "abcd");
}
