// The demo's movie (demo/scenario/MOVIE.tls, tools/demo/DemoMovie.cpp), played
// headless when the lake is chosen on the map: each second's sky at the movie's
// rectangle in the window, each second's chime in what the player hears, the
// music silent meanwhile, and the story going on once the movie has ended.
#include <gtest/gtest.h>

#include "DemoFixture.h"
#include "support/MovieFixture.h"
#include "tools/demo/DemoMovie.h"
#include "tools/demo/DemoSound.h"

namespace {

constexpr int kOpMovie = 0xF3;
constexpr int kPlace = 50;
constexpr int kMovieOver = 67;
// The rectangle MOVIE.tls gives the movie.
constexpr int kLeft = 64, kTop = 48, kWidth = 512, kHeight = 384;

class DemoMovieTest : public e2e::DemoFixture {};

TEST_F(DemoMovieTest, TheFallingStarsPlayWithTheirChimesAndTheStoryGoesOn) {
    SKIP_WITHOUT_MOVIES();
    const auto inMap = [&] { return H().Vm().GetScenarioName() == "MAPDEMO"; };
    ASSERT_TRUE(PlayUntil([&] { return inMap() && H().CurrentOp() == e2e::kOpIG; }))
        << "stuck at op " << H().CurrentOp() << " in " << H().Vm().GetScenarioName();
    // The first key lights the house, the next Right the lake; Enter chooses it.
    for (int vk : {plat::VK_RIGHT, plat::VK_RIGHT, plat::VK_RETURN}) {
        H().Key(H().Elapsed() + 50, vk);
        H().RunUntil(H().Elapsed() + 150);
    }
    ASSERT_EQ(H().Variable(kPlace), 3);
    ASSERT_TRUE(PlayUntil([&] { return H().CurrentOp() == kOpMovie; }))
        << "stuck at op " << H().CurrentOp() << " in " << H().Vm().GetScenarioName();
    EXPECT_EQ(H().Vm().GetScenarioName(), "MOVIE");
    const uint32_t start = H().Elapsed();
    const tlmovie::MovieSpec movie = tldemo::StarfallMovie();
    const int skyX = kLeft + int(kWidth * tldemo::kMovieSkyX),
              skyY = kTop + int(kHeight * tldemo::kMovieSkyY);
    const uint32_t outside = H().Pixel(kLeft - 4, kTop + kHeight / 2);
    uint32_t sceneStart = 0;
    for (const tlmovie::Scene& scene : movie.scenes) {
        H().RunUntil(start + sceneStart + scene.ms / 2);
        EXPECT_EQ(H().CurrentOp(), kOpMovie);
        EXPECT_TRUE(movietest::Near(H().Pixel(skyX, skyY), scene.rgb))
            << std::hex << H().Pixel(skyX, skyY) << " for " << scene.rgb;
        EXPECT_EQ(H().Pixel(kLeft - 4, kTop + kHeight / 2), outside) << "the night around the movie";
        sceneStart += scene.ms;
    }
    const uint32_t length = tlmovie::LengthMs(movie);
    ASSERT_TRUE(H().RunUntil([&] { return H().Variable(kMovieOver) == 1; }, length));
    EXPECT_GE(H().Elapsed() - start, length - 20);
    EXPECT_LE(H().Elapsed() - start, length + 100);
    EXPECT_TRUE(H().MessageBoxes().empty());
    // Heard: past the music's fade, each second's chime alone.
    sceneStart = 0;
    for (const tlmovie::Scene& scene : movie.scenes) {
        EXPECT_GT(H().ToneShare(scene.toneHz, start + sceneStart + 400, 400), 0.6) << scene.toneHz;
        EXPECT_LT(H().ToneShare(tldemo::kThemeRootHz, start + sceneStart + 400, 400), 0.02)
            << "at " << sceneStart;
        sceneStart += scene.ms;
    }
    // The story goes on past the map.
    ASSERT_TRUE(PlayUntil([&] { return H().Vm().GetScenarioName() == "MAPDEMO"; }));
    ASSERT_TRUE(PlayUntil([&] { return H().Vm().GetScenarioName() == "START"; }));
}

}  // namespace
