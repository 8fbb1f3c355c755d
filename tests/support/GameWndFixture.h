// A headless game folder and a fresh application object for each test: a "GGD"
// folder, an "ISF" folder with the START scenario given, private lock and settings
// folders, and a manual clock.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "game/GameApp.h"
#include "game/GameWnd.h"
#include "io/FileUtil.h"
#include "platform/Backend.h"
#include "platform/Clock.h"
#include "platform/headless/Headless.h"
#include "support/ScratchDir.h"
#include "tools/asm/Assembler.h"
#include "tools/picenc/PicEnc.h"
#include "tools/wave/Wave.h"

class GameFolderTest : public ::testing::Test {
protected:
    // A scenario that counts its own steps in variable 0 for ever.
    static constexpr const char* kCountingScenario = "loop:\n HINC 0\n JP loop\n";

    void SetUp() override {
        plat::UseHeadlessBackend();
        plat::headless::Reset();
        root = scratch.Path();
        game = root + "/game";
        std::filesystem::create_directories(game + "/GGD");
        std::filesystem::create_directories(game + "/ISF");
        std::filesystem::create_directories(root + "/run");
        chmod((root + "/run").c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        std::filesystem::create_directories(game + "/DATA");
        WriteSilentWave(game + "/DATA/MUON.WAV");
        SetGameDirectory(game);
        // As InitInstance does: data folders "./" mean the game folder.
        ASSERT_EQ(chdir(game.c_str()), 0);
        clock = std::make_unique<plat::ManualClock>(100000);
        theApp.ResetToConstructed();
    }

    void TearDown() override {
        if (started) theApp.ExitInstance();
        SetGameDirectory("");
        if (chdir("/") != 0) ADD_FAILURE() << "chdir";
        clock.reset();
        plat::headless::Reset();
    }

    // 100 ms of 16-bit mono silence at 22050 Hz.
    static void WriteSilentWave(const std::string& path) { tlwave::WriteSilentWave(path, 100); }

    void WriteScenario(const std::string& name, const char* source) {
        std::vector<uint8_t> bytes = tlasm::AssembleOrThrow(source);
        std::ofstream out(game + "/ISF/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // The message-window frame "FRAME.GG1" in the graphics folder: a plain 600x150
    // picture of one colour (the default is (90, 30, 20)).
    void WriteFramePicture(int32_t width = 600, int32_t height = 150, uint8_t r = 90, uint8_t g = 30,
                           uint8_t b = 20) {
        picenc::Image frame(width, height);
        for (int32_t y = 0; y < frame.height; ++y)
            for (int32_t x = 0; x < frame.width; ++x) frame.Set(x, y, r, g, b);
        const picenc::Bytes bytes = picenc::EncodeFull(frame);
        std::ofstream(game + "/GGD/FRAME.GG1", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    void WriteFile(const std::string& relative, const std::string& text) {
        std::ofstream(game + "/" + relative) << text;
    }

    bool Start() {
        started = true;
        return theApp.InitInstance();
    }

    ScratchDir scratch;
    std::string root;
    std::string game;
    std::unique_ptr<plat::ManualClock> clock;
    bool started = false;
};
