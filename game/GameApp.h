// The one application object: start-up and shutdown, the user settings that the
// sound, text and dialog code read and write, the data folders and kind names, the
// font table and the clocks of the idle loop.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "io/FileUtil.h"
#include "io/GameAppSettings.h"
#include "io/StrBuf.h"
#include "io/SystemDataFile.h"
#include "platform/App.h"
#include "platform/Types.h"

namespace plat {
class SingleInstance;
}

class CGameApp : public plat::App, public GameAppSettings {
public:
    CGameApp();
    ~CGameApp();
    CGameApp(const CGameApp&) = delete;
    CGameApp& operator=(const CGameApp&) = delete;

    bool InitInstance() override;
    int ExitInstance() override;
    // One pass of the game loop; false once the quit flag is set.
    bool OnIdle(long count) override;

    void LoadDefaults();
    plat::BOOL CheckDisplay();
    bool FindFullScreenMode(int bitsPerPixel);
    void SaveSettings();

    // Puts every field back to its constructed state (tests run several start-ups
    // in one process).
    void ResetToConstructed();

private:
    std::unique_ptr<plat::SingleInstance> instance;
    // Non-zero once the run failed (a start that did not get through, a script
    // stopped by its error): ExitInstance answers it as the program's status.
    int failureStatus = 0;
    // The millisecond of the last pass that ran the window's housekeeping (animation
    // ticks, effects, fades, sound ends, the message windows).
    uint32_t housekeptAt = 0;
};

extern CGameApp theApp;

// The save file of the running game, held open for the whole run.
extern CSystemDataFile theSystemData;

// Set once the script has ended; the next idle pass ends the loop.
extern uint8_t g_quitRequested;

// The section "StartUpInfo" of taleloom.ini in the game folder (iniFile null) or of
// the given file; copies at most size-1 bytes and always terminates the buffer.
void ReadStartUpInfo(const char* key, const char* defaultValue, char* buffer, int size,
                     const char* iniFile = nullptr);
