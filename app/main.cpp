// taleloom [GAME_DIR]: plays the game in GAME_DIR (by default the demo game the
// build made beside the executable).
#include <cstdio>

#include "game/GameApp.h"
#include "io/FileUtil.h"
#include "platform/Clock.h"
#include "platform/Random.h"

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: taleloom [GAME_DIR]\n");
        return 2;
    }
    if (argc == 2) SetGameDirectory(argv[1]);
    plat::SeedRandom(plat::NowMs());
    return theApp.Run();
}
