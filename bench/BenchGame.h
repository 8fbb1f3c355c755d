// A headless game folder for the benchmarks that run the real loop: "GGD", an
// "ISF" with the START scenario given, and private lock and settings folders.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "io/FileUtil.h"
#include "tools/asm/Assembler.h"
#include "tools/wave/Wave.h"

struct GameFolder {
    std::string root;
    explicit GameFolder(const std::string& scenario) {
        char pattern[] = "/tmp/tl-bench-loop-XXXXXX";
        root = mkdtemp(pattern);
        std::filesystem::create_directories(root + "/game/GGD");
        std::filesystem::create_directories(root + "/game/ISF");
        std::filesystem::create_directories(root + "/run");
        std::filesystem::permissions(root + "/run", std::filesystem::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        WriteSilentKeepAliveSound(root + "/game/DATA");
        std::vector<uint8_t> bytes = tlasm::AssembleOrThrow(scenario);
        std::ofstream(root + "/game/ISF/START", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        SetGameDirectory(root + "/game");
    }
    // The silent sound the game keeps playing: 100 ms of 16-bit mono at 22050 Hz.
    static void WriteSilentKeepAliveSound(const std::string& folder) {
        std::filesystem::create_directories(folder);
        tlwave::WriteSilentWave(folder + "/MUON.WAV", 100);
    }
    ~GameFolder() {
        SetGameDirectory("");
        if (chdir("/") == 0) std::filesystem::remove_all(root);
    }
};
