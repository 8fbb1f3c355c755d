// The one application object: start-up and shutdown, the user settings that the
// sound, text and dialog code read and write, the data folders and kind names, the
// font table and the clocks of the idle loop.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "io/FileUtil.h"
#include "io/StrBuf.h"
#include "platform/App.h"
#include "platform/Types.h"

namespace plat {
class SingleInstance;
}

// One row of the font table; face names are CP932 bytes.
struct FontEntry {
    char face[30];
    char altFace[30];
    int charSet;
};

inline constexpr int SHIFTJIS_CHARSET = 128;
inline constexpr int CHINESEBIG5_CHARSET = 136;
inline constexpr int ANSI_CHARSET = 0;
inline constexpr int HANGUL_CHARSET = 129;

// The display mode chosen for full screen. Nothing ever switches the desktop to
// it; it is kept so that what the game asks for is still on record.
struct DisplayModeRecord {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
    int32_t refreshRate = 0;
};

inline constexpr int kFolderCount = 5;
inline constexpr int kKindCount = 7;
// Indices into CGameApp::kindName.
enum DataKind { kKindIsf = 0, kKindGgd, kKindMidi, kKindWmsc, kKindSe, kKindVoice, kKindData };

class CGameApp : public plat::App {
public:
    CGameApp();
    ~CGameApp();
    CGameApp(const CGameApp&) = delete;
    CGameApp& operator=(const CGameApp&) = delete;

    bool InitInstance() override;
    int ExitInstance() override;
    // One pass of the game loop; false once the quit flag is set.
    bool OnIdle(long count) override;

    FontEntry* GetFontEntry(int n);
    FontEntry* GetFontEntry0() { return &fonts[0]; }
    plat::BOOL HasVoiceFolder();
    plat::BOOL HasWaveMusicFolder();

    void LoadDefaults();
    plat::BOOL CheckDisplay();
    bool FindFullScreenMode(int bitsPerPixel);
    void SaveSettings();

    // Milliseconds that stand still while the application is in the background.
    uint32_t GameClock() const { return lastActiveTime - inactiveTotal; }

    // Puts every field back to its constructed state (tests run several start-ups
    // in one process).
    void ResetToConstructed();

    // Fields in their declaration order.
    CStrBuf exeDir;           // the game folder, ending in '/'
    void* hArrowCursor = nullptr;
    int hIcon = 0;            // icon resource number
    void* hInstance = nullptr;
    CStrBuf regKey;           // "SOFTWARE\" + product sub-key
    uint8_t mmx = 0;
    uint8_t fullScreen = 0;
    int32_t cdDrive = -1;
    uint8_t voiceLevel = 0, bgmLevel = 0, seLevel = 0;
    uint8_t voicePercent = 100, bgmPercent = 100, sePercent = 100;
    uint8_t messageModeVariant = 0;
    uint8_t bgmType = 1;      // mixer line of the music volume: 1 synthesizer, 2 wave out, 4 CD
    plat::BOOL bgmOn = 0, seOn = 0, voiceOn = 0;
    plat::BOOL textModeAllowed = 0, voiceOnlyModeAllowed = 0, textVoiceModeAllowed = 0;
    plat::BOOL speedAdjustable = 0, voiceTestAllowed = 0, seTestAllowed = 0;
    plat::BOOL textShown = 0;
    plat::BOOL voiceCtlAvailable = 0, seCtlAvailable = 0, bgmCtlAvailable = 0;
    plat::BOOL panelSwitch = 0;
    uint8_t scriptHandlesLoadSave = 0;
    uint8_t rightClickHidesWindows = 1;
    uint8_t facePictureVariant = 0;
    uint8_t messageSpeed = 64;
    std::string startScenario;
    std::string helpFile;
    std::string folder[kFolderCount];
    std::string kindName[kKindCount];  // "ISF", "GGD", "MIDI", "WMSC", "SE", "VOICE", "DATA"
    int32_t windowX = 0, windowY = 0;
    DisplayModeRecord displayMode;
    uint8_t displayCaps = 0;  // bit 0: a 640x480 mode exists; bit 1: desktop larger than 640x480
    uint8_t movieEnabled = 1;
    std::string title;            // CP932
    std::string windowClassName;  // "TaleLoom:" + title
    uint8_t voiceAvailable = 1;
    uint8_t textToSaveTitle = 0;
    uint8_t backlogRecording = 1;
    uint32_t tickClock = 0;
    uint32_t inactiveTotal = 0;
    uint32_t lastActiveTime = 0;
    uint32_t codePage = 932;
    FontEntry fonts[4];
    int32_t voiceTestCount = 7;
    plat::BOOL wmscChecked = 0, wmscExists = 0;

private:
    void InitFonts();
    std::unique_ptr<plat::SingleInstance> instance;
};

extern CGameApp theApp;

// Set once the script has ended; the next idle pass ends the loop.
extern uint8_t g_quitRequested;

// The section "StartUpInfo" of taleloom.ini in the game folder (iniFile null) or of
// the given file; copies at most size-1 bytes and always terminates the buffer.
void ReadStartUpInfo(const char* key, const char* defaultValue, char* buffer, int size,
                     const char* iniFile = nullptr);

