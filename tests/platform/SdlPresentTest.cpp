// The SDL backend without a GPU draws the frame straight into the window surface:
// exact pixels at 640x480, whole multiples sharp, black bars around a letterbox.
// Runs on SDL's dummy video driver, which keeps its window surface in memory.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/WindowSystem.h"

namespace {

constexpr int kW = plat::kScreenWidth, kH = plat::kScreenHeight;

class SdlPresentTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        if (driver) savedDriver = driver;
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        backend = plat::MakeSdlBackend();
        if (!backend->OpenWindow("present-test", 0, 0, false)) GTEST_SKIP() << "no SDL video";
        for (Uint32 id = 1; id < 1000 && !window; ++id)
            if (SDL_Window* w = SDL_GetWindowFromID(id);
                w && std::string(SDL_GetWindowTitle(w)) == "present-test")
                window = w;
        ASSERT_NE(window, nullptr);
        // A frame whose every pixel differs from its neighbours.
        frame.resize(size_t(kW) * kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                frame[size_t(y) * kW + x] = uint32_t((x * 7 + 1) << 16 | (y * 5) << 8 | (x ^ y));
    }
    void TearDown() override {
        if (backend) backend->CloseWindow();
        backend.reset();
        if (savedDriver.empty())
            unsetenv("SDL_VIDEODRIVER");
        else
            setenv("SDL_VIDEODRIVER", savedDriver.c_str(), 1);
    }
    // The window surface's pixel at (x, y) as 0x00RRGGBB.
    uint32_t At(int x, int y) {
        SDL_Surface* s = SDL_GetWindowSurface(window);
        Uint32 value = 0;
        std::memcpy(&value, static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4, 4);
        Uint8 r = 0, g = 0, b = 0;
        SDL_GetRGB(value, s->format, &r, &g, &b);
        return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    }
    uint32_t Frame(int x, int y) const { return frame[size_t(y) * kW + x] & 0x00FFFFFF; }

    std::string savedDriver;
    std::unique_ptr<plat::BackendImpl> backend;
    SDL_Window* window = nullptr;
    std::vector<uint32_t> frame;
};

TEST_F(SdlPresentTest, TheFrameLandsInTheWindowSurfaceLetterboxedAsTheWindowIsSized) {
    backend->Present(frame.data());
    SDL_Surface* s = SDL_GetWindowSurface(window);
    ASSERT_EQ(s->w, kW);
    ASSERT_EQ(s->format->BytesPerPixel, 4);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (At(x, y) != Frame(x, y)) FAIL() << "pixel " << x << "," << y;

    // Twice the size: each pixel a sharp 2x2 block.
    SDL_SetWindowSize(window, 2 * kW, 2 * kH);
    backend->Present(frame.data());
    for (int y : {0, 1, 239, 479})
        for (int x : {0, 3, 320, 639}) {
            EXPECT_EQ(At(2 * x, 2 * y), Frame(x, y)) << x << "," << y;
            EXPECT_EQ(At(2 * x + 1, 2 * y + 1), Frame(x, y)) << x << "," << y;
        }

    // Wider than 4:3: the picture keeps its shape in the middle, black either side.
    SDL_SetWindowSize(window, 800, 480);
    backend->Present(frame.data());
    for (int y : {0, 240, 479}) {
        EXPECT_EQ(At(0, y), 0u);
        EXPECT_EQ(At(79, y), 0u);
        EXPECT_EQ(At(720, y), 0u);
        EXPECT_EQ(At(799, y), 0u);
        for (int x : {0, 100, 639}) EXPECT_EQ(At(80 + x, y), Frame(x, y)) << x << "," << y;
    }
}

}  // namespace
