// The settings of the one application object as plain data: the user settings
// that the sound, text and dialog code read and write, the data folders and kind
// names, the title, the font table and the clocks of the idle loop. The
// application object is made of them (game/GameApp.h); the lower folders receive a
// reference to them and never reach for the application itself.
#pragma once

#include <cstdint>
#include <string>

#include "io/StrBuf.h"
#include "platform/Types.h"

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

struct GameAppSettings {
    // Milliseconds that stand still while the application is in the background.
    uint32_t GameClock() const { return lastActiveTime - inactiveTotal; }

    FontEntry* GetFontEntry(int n);
    FontEntry* GetFontEntry0() { return &fonts[0]; }
    plat::BOOL HasVoiceFolder();
    plat::BOOL HasWaveMusicFolder();
    // The four rows of the font table.
    void InitFonts();

    // Fields in their declaration order.
    CStrBuf exeDir;  // the game folder, ending in '/'
    void* hArrowCursor = nullptr;
    int hIcon = 0;  // icon resource number
    void* hInstance = nullptr;
    CStrBuf regKey;  // "SOFTWARE\" + product sub-key
    uint8_t mmx = 0;
    uint8_t fullScreen = 1;
    int32_t cdDrive = -1;
    uint8_t voiceLevel = 0, bgmLevel = 0, seLevel = 0;
    uint8_t voicePercent = 100, bgmPercent = 100, sePercent = 100;
    uint8_t messageModeVariant = 0;
    uint8_t bgmType = 1;  // mixer line of the music volume: 1 synthesizer, 2 wave out, 4 CD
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
};
