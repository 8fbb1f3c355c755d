// The main of every test program: SDL's dummy video and audio drivers unless the
// environment names others, so a test never opens a window or a sound card of the
// machine it runs on, whether ctest, a shell or a debugger starts it.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
