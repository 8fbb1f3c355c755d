// The movie instruction in a running headless game: the movie's pictures in the
// window at its rectangle over the game's picture, its tone in what the player
// hears, the instruction held until the movie's end event, and the names and
// files it refuses with the game's own messages.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "game/GameApp.h"
#include "game/GameWnd.h"
#include "platform/Sjis.h"
#include "platform/WindowSystem.h"
#include "platform/headless/Headless.h"
#include "res/SoundOpText.h"
#include "sound/MoviePlayer.h"
#include "support/MovieFixture.h"
#include "support/SoundGameFixture.h"

namespace {

using namespace movietest;

constexpr int kOpMovie = 0xF3;

class MovieOpTest : public soundgame::SoundGameTest {
protected:
    void SetUp() override {
        SoundGameTest::SetUp();
        SKIP_WITHOUT_MOVIES();
    }
    // A pass that also delivers what was posted to the window (the movie's events).
    void MoviePass() {
        // The queue is emptied before the game's own pass, so an end event posted earlier has been
        // delivered by the time the pass runs.
        plat::WindowSystem::Entry entry;
        while (plat::WindowSystem::Get().Take(&entry)) plat::WindowSystem::Get().Dispatch(entry);
        ASSERT_TRUE(Pass(10));
    }
    // Strips the top byte. A point outside the frame gives 0xFFFFFFFF, which no masked pixel can
    // equal, so a comparison with a real colour fails.
    uint32_t Pixel(int x, int y) const {
        const std::vector<uint32_t>& frame = plat::headless::LastFrame();
        const size_t at = size_t(y) * plat::kScreenWidth + size_t(x);
        return at < frame.size() ? frame[at] & 0xFFFFFF : 0xFFFFFFFF;
    }
    std::string PlayFailed(const std::string& path) const {
        char text[512];
        std::snprintf(text, sizeof text, plat::Sjis(res::sound::kMoviePlayFailed).c_str(), path.c_str());
        return text;
    }
};

TEST_F(MovieOpTest, PlaysAtItsRectangleWithItsToneUntilItsEnd) {
    ASSERT_TRUE(Written(game + "/Op.avi", ThreeScenes()));
    // HS runs only once AVIP lets the script go on, so variable 1 marks the end of the
    // instruction; the loop then keeps the script busy.
    StartWith("AVIP 80, 60, 480, 360, \"OP\"\nHS 1, 1\nloop: JP loop\n");
    while (vm->GetCurrentOp() != kOpMovie && heard.size() < 22050) MoviePass();
    ASSERT_EQ(vm->GetCurrentOp(), kOpMovie);
    ASSERT_TRUE(g_pGameWnd->GetMovie()->IsRunning());
    const size_t startedAt = heard.size();
    // Time is counted in the sound heard, not by a clock, so a slow machine does not shift the
    // checks.
    const uint32_t startMs = uint32_t(startedAt * 1000 / Rate());
    auto playedMs = [&] { return uint32_t((heard.size() - startedAt) * 1000 / Rate()); };
    uint32_t underneath = 0xFFFFFFFF;
    struct Seen {
        uint32_t at;
        uint32_t colour;
    };
    for (const Seen& s : {Seen{200, kRed}, Seen{600, kGreen}, Seen{1000, kBlue}}) {
        while (playedMs() < s.at) MoviePass();
        EXPECT_EQ(vm->GetCurrentOp(), kOpMovie);
        // Taken at a point outside the rectangle while the movie runs; comparing other points with
        // it relies on the picture beneath being of one colour there.
        if (underneath == 0xFFFFFFFF) underneath = Pixel(20, 20);
        // The rectangle starts at 80, 60 and is 480 by 360, so its last pixel is at 80 + 480 - 1 =
        // 559 and 60 + 360 - 1 = 419. The points in the next loop lie just outside: 79 to the
        // left, 560 to the right and 420 below.
        for (auto [x, y] : {std::pair{80, 60}, std::pair{320, 240}, std::pair{559, 419}})
            EXPECT_TRUE(Near(Pixel(x, y), s.colour)) << std::hex << Pixel(x, y) << std::dec << " at " << s.at;
        for (auto [x, y] : {std::pair{79, 240}, std::pair{560, 240}, std::pair{320, 420}})
            EXPECT_EQ(Pixel(x, y), underneath) << x << "," << y;
    }
    while (vm->GetVariable(1) == 0 && playedMs() < 2000) MoviePass();
    // The wait above also gives up after 2000 ms, so the variable itself has to be checked.
    EXPECT_EQ(vm->GetVariable(1), 1);
    EXPECT_GE(playedMs(), 1190u) << "ended before the movie";
    EXPECT_LE(playedMs(), 1260u) << "ended long after the movie";
    EXPECT_FALSE(g_pGameWnd->GetMovie()->IsRunning());
    EXPECT_EQ(Pixel(320, 240), underneath) << "the picture beneath is back";
    EXPECT_EQ(vm->GetLastMessage(), "");
    for (auto [hz, from] : {std::pair{kToneA, 100u}, std::pair{kToneB, 500u}, std::pair{kToneC, 900u}})
        EXPECT_GT(Share(hz, startMs + from, 200), 0.8) << hz;
}

TEST_F(MovieOpTest, RefusesNamesWithAPathAndFilesItCannotRead) {
    ASSERT_TRUE(Written(game + "/OP.AVI", ThreeScenes()));
    // This file can be found but holds no movie, hence the init message and not the play one.
    std::ofstream(game + "/BROKEN.AVI", std::ios::binary) << std::string(3000, 'x');
    struct Case {
        const char* name;
        std::string message;
    } cases[] = {
        // Names are read up to 13 bytes.
        {"http://a/OP", PlayFailed("./http://a/OP.AVI")},
        {"concat:A|B", PlayFailed("./concat:A|B.AVI")},
        {"../OP", PlayFailed("./../OP")},
        {"BROKEN", plat::Sjis(res::sound::kMovieInitFailed)},
    };
    std::string scenario;
    // Each instruction is followed by a variable of its own, 1 to 4, set once the script got past
    // the refusal; the loop below waits for it before comparing the message.
    for (int i = 0; i < 4; ++i)
        scenario += std::string("AVIP 0, 0, 640, 480, \"") + cases[i].name + "\"\nHS " +
                    std::to_string(i + 1) + ", 1\n";
    scenario += "loop: JP loop\n";
    StartWith(scenario.c_str());
    for (int i = 0; i < 4; ++i) {
        while (vm->GetVariable(i + 1) == 0 && heard.size() < 22050) MoviePass();
        EXPECT_EQ(vm->GetLastMessage(), cases[i].message) << cases[i].name;
    }
    EXPECT_FALSE(g_pGameWnd->GetMovie()->IsRunning());
}

}  // namespace
