// The folder chooser's model: where it starts, what it lists, where OK leads.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

#include "dialogs/FolderChooser.h"
#include "support/ScratchDir.h"

namespace {
// Resolves symbolic links and adds the closing slash that the chooser's paths carry. The folder
// must exist already, else the result is empty.
std::string Real(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) + "/" : std::string();
}
}  // namespace

TEST(FolderChooser, StartFallsBackToTheParentThenTheGameFolder) {
    ScratchDir dir;
    dir.MakeFolder("game");
    dir.MakeFolder("shots");
    const std::string game = Real(dir.File("game"));
    struct Case {
        std::string start;
        std::string expected;
    };
    // With or without a closing slash, a folder gives the same result. In the fourth case the
    // parent is missing as well, so the search goes no higher and the game folder is used.
    const Case cases[] = {
        {dir.File("shots"), Real(dir.File("shots"))},
        {dir.File("shots/"), Real(dir.File("shots"))},
        {dir.File("shots/S0001.bmp"), Real(dir.File("shots"))},  // a file path: its folder
        {dir.File("gone/deeper/S.bmp"), game},                   // neither: the game folder
        {"", game},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        EXPECT_EQ(CFolderChooser(c.start, game).Current(), c.expected);
    }
}

TEST(FolderChooser, ListsUpAndSubfoldersAndOffersThePlaces) {
    ScratchDir dir;
    dir.MakeFolder("top");
    dir.MakeFolder("top/b");
    dir.MakeFolder("top/a");
    dir.MakeFolder("top/.hidden");
    dir.Write("top/file.bmp", "x");
    const std::string game = Real(dir.File("top"));
    CFolderChooser chooser(dir.File("top"), game);
    // The folders were made as b, then a, so this checks the sorting too; the dot folder and the
    // file are left out.
    EXPECT_EQ(chooser.Entries(), (std::vector<std::string>{"..", "a", "b"}));
    ASSERT_TRUE(chooser.Open("b"));
    EXPECT_EQ(chooser.Current(), game + "b/");
    EXPECT_EQ(chooser.Entries(), (std::vector<std::string>{".."}));
    // A file cannot be opened, and the chooser stays in b, as the step up to top then shows.
    EXPECT_FALSE(chooser.Open("file.bmp"));
    ASSERT_TRUE(chooser.Open(".."));
    EXPECT_EQ(chooser.Current(), game);

    std::vector<std::string> places;
    for (const auto& p : chooser.Places()) places.push_back(p.path);
    ASSERT_GE(places.size(), 2u);
    EXPECT_EQ(places.front(), "/");
    EXPECT_EQ(places.back(), game);
    ASSERT_TRUE(chooser.GoTo("/"));
    EXPECT_EQ(chooser.Current(), "/");
    // The root has no parent to offer. Its other entries depend on the machine, so they are not
    // checked.
    EXPECT_TRUE(chooser.Entries().empty() || chooser.Entries().front() != "..");
    // A refused GoTo leaves the current folder unchanged.
    EXPECT_FALSE(chooser.GoTo(dir.File("top/file.bmp")));
    EXPECT_EQ(chooser.Current(), "/");
}
