#include "game/GameApp.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/GameWnd.h"
#include "io/RegKeyWriter.h"
#include "platform/Clock.h"
#include "platform/Display.h"
#include "platform/Ini.h"
#include "platform/Input.h"
#include "platform/MessageBox.h"
#include "platform/SingleInstance.h"
#include "platform/Sjis.h"
#include "platform/gfx/Font.h"
#include "res/AppText.h"
#include "script/ScriptVM.h"
#include "sound/MidiProbe.h"
#include "sound/MixerControl.h"

CGameApp theApp;
CSystemDataFile theSystemData;
uint8_t g_quitRequested = 0;

namespace {

constexpr uint32_t kTickMs = 17;
// The product sub-key after "SOFTWARE\": empty, so the values lie directly in the
// settings store's base folder.
constexpr const char* kProductSubKey = "";

// Leading decimal digits; none gives 0.
unsigned LeadingNumber(const char* text) {
    unsigned value = 0;
    for (const char* p = text; *p >= '0' && *p <= '9'; ++p) value = value * 10 + unsigned(*p - '0');
    return value;
}

}  // namespace

CGameApp::CGameApp() { ResetToConstructed(); }

CGameApp::~CGameApp() = default;

void CGameApp::ResetToConstructed() {
    static_cast<GameAppSettings&>(*this) = GameAppSettings{};
    InitFonts();
    g_quitRequested = 0;
    failureStatus = 0;
    housekeptAt = 0;
}

bool CGameApp::InitInstance() {
    hInstance = nullptr;
    // One plain pixel path everywhere: there is no MMX form to choose.
    mmx = 0;
    exeDir.Assign(GetExeDirectory().c_str(), -1);
    // Every data folder "./" means the game folder from here on. A game folder that
    // cannot be entered ends the run: the current folder may hold another game.
    failureStatus = 1;
    if (chdir(exeDir.Get()) != 0) {
        std::fprintf(stderr, "taleloom: cannot enter the game folder %s\n", exeDir.Get());
        return false;
    }
    // The window system is up: fonts are looked up meanwhile.
    plat::StartFontLookup();
    LoadDefaults();

    instance = std::make_unique<plat::SingleInstance>();
    if (instance->Acquire(title) == plat::SingleInstance::Result::kAlreadyRunning) {
        failureStatus = 0;  // the running game was asked to come forward: done
        return false;
    }
    windowClassName = "TaleLoom:" + title;
    if (!CheckDisplay()) return false;
    hArrowCursor = nullptr;  // the platform's arrow

    g_pGameWnd = new CGameWnd();
    int result = g_pGameWnd->Create();
    if (result != 1) {
        delete g_pGameWnd;
        g_pGameWnd = nullptr;
        return false;
    }
    failureStatus = 0;
    SetMainWindow(g_pGameWnd);
    // Asked once the window is up, so the lookup had time to finish meanwhile.
    plat::CheckJapaneseFont();
    return true;
}

int CGameApp::ExitInstance() {
    SaveSettings();
    if (g_pGameWnd != nullptr) {
        if (g_pGameWnd->HasWindow()) g_pGameWnd->DestroyWindow();
        SetMainWindow(nullptr);
        delete g_pGameWnd;
        g_pGameWnd = nullptr;
    }
    instance.reset();
    const int status = plat::App::ExitInstance();
    return failureStatus != 0 ? failureStatus : status;
}

void CGameApp::LoadDefaults() {
    regKey.Assign("SOFTWARE\\", -1);
    regKey.Append(kProductSubKey);
    hIcon = 101;
    helpFile.clear();
    title = plat::Sjis(res::app::kTitle);

    char buffer[256];
    ReadStartUpInfo("BGMTYPE", "0", buffer, sizeof buffer);
    unsigned bits = LeadingNumber(buffer);
    if (bits & 1)
        bgmType = 1;
    else if (bits & 2)
        bgmType = 2;
    else if (bits & 4)
        bgmType = 4;

    for (std::string& f : folder) f = "./";
    static const char* const kKinds[kKindCount] = {"ISF", "GGD", "MIDI", "WMSC", "SE", "VOICE", "DATA"};
    for (int i = 0; i < kKindCount; ++i) kindName[i] = kKinds[i];
    startScenario = "START";

    // The devices are asked once and let go again; the mixer puts its lines back.
    CMidiSequencer midiProbe;
    CMixerVolume mixerProbe(*this);

    // Signed halving, never above or left of the desktop's corner.
    plat::DesktopMode desktop = plat::GetDesktopMode();
    windowX = std::max(0, (desktop.width - plat::kScreenWidth) / 2 - 2);
    windowY = std::max(0, (desktop.height - plat::kScreenHeight) / 2 - 10);

    messageModeVariant = 0;
    textModeAllowed = voiceOnlyModeAllowed = textVoiceModeAllowed = plat::TRUE;
    speedAdjustable = voiceTestAllowed = seTestAllowed = plat::TRUE;
    voiceCtlAvailable = seCtlAvailable = bgmCtlAvailable = plat::TRUE;
    panelSwitch = plat::TRUE;
    fullScreen = 0;
    voiceOn = seOn = bgmOn = textShown = plat::TRUE;

    voiceLevel = seLevel = bgmLevel = 128;
    // Without a MIDI output the music follows the wave-out line's level (full on a
    // fresh start); without that line the level stays at its default.
    if (!midiProbe.deviceOpened && bgmType == 1 && mixerProbe.HasLine(0))
        bgmLevel = mixerProbe.GetSavedLevel(0);
    messageSpeed = 64;

    if (!HasVoiceFolder()) {
        folder[3] = folder[1];
        voiceOn = 0;
        voiceAvailable = 0;
    }
}

plat::BOOL CGameApp::CheckDisplay() {
    plat::DesktopMode desktop = plat::GetDesktopMode();
    if (desktop.bitsPerPixel < 16) {
        plat::MessageBox(plat::Sjis(res::app::kTooFewColours), plat::Sjis(res::app::kWarningCaption),
                         plat::MB_ICONEXCLAMATION);
        return plat::FALSE;
    }
    displayCaps = FindFullScreenMode(desktop.bitsPerPixel) ? 1 : 0;
    if (desktop.width > plat::kScreenWidth && desktop.height > plat::kScreenHeight) displayCaps |= 2;
    if (displayCaps == 0 || displayCaps == 1)
        fullScreen = 1;
    else if (displayCaps == 2)
        fullScreen = 0;
    return plat::TRUE;
}

bool CGameApp::FindFullScreenMode(int bitsPerPixel) {
    // Full screen is the desktop's own mode with the picture letterboxed, so the
    // 640x480 mode the game asks for always exists.
    displayMode = DisplayModeRecord{plat::kScreenWidth, plat::kScreenHeight, bitsPerPixel, 0};
    return true;
}

void CGameApp::SaveSettings() {
    if (regKey.IsEmpty()) return;
    CRegKeyWriter writer;
    if (writer.Open(regKey.Get(), KEY_WRITE) != ERROR_SUCCESS) return;
    uint8_t wndPos[8];
    for (int i = 0; i < 4; ++i) {
        wndPos[i] = uint8_t(uint32_t(windowX) >> (8 * i));
        wndPos[4 + i] = uint8_t(uint32_t(windowY) >> (8 * i));
    }
    const uint8_t userSetup[10] = {
        uint8_t(fullScreen ? 1 : 0),
        0,
        uint8_t(voiceOn),
        uint8_t(seOn),
        uint8_t(bgmOn),
        voiceLevel,
        seLevel,
        bgmLevel,
        messageSpeed,
        uint8_t(textShown),
    };
    // Failures are ignored: nothing reads these values back.
    writer.SetValue(nullptr, "WndPos", REG_BINARY, wndPos, sizeof wndPos);
    writer.SetValue(nullptr, "UserSetup", REG_BINARY, userSetup, sizeof userSetup);
    writer.Close();
}

bool CGameApp::OnIdle(long count) {
    if (g_quitRequested) return false;
    CGameWnd* wnd = g_pGameWnd;
    if (wnd == nullptr) return false;

    if (!wnd->activation.appActive) {
        uint32_t now = plat::NowMs();
        int32_t sinceTick = plat::TimeDiff(now, tickClock);
        tickClock = sinceTick < 0 ? now : now - uint32_t(sinceTick) % kTickMs;
        inactiveTotal += now - lastActiveTime;
        lastActiveTime = now;
        MarkPassIdle();
        WakeBy(now + plat::kInactiveWaitMs);
        return true;
    }

    const uint32_t now = plat::NowMs();  // the one clock reading of this pass
    lastActiveTime = now;
    CScriptVM* vm = wnd->GetVm();
    // The skip modes the keys started end as soon as the key is up, even when its
    // key-up went to a dialog.
    if (vm != nullptr) {
        if (plat::GetKeyState(plat::VK_CONTROL) >= 0) vm->ClearKeySkipByte();
        if (plat::GetKeyState(plat::VK_SHIFT) >= 0) vm->SetShiftSkip(0);
    }

    // Everything the housekeeping looks at moves with the clock or with an event: a
    // later pass in the same millisecond with no event between (a script computing)
    // skips it.
    if (count == 0 || now != housekeptAt) {
        housekeptAt = now;
        int32_t sinceTick = plat::TimeDiff(now, tickClock);
        if (sinceTick > int32_t(kTickMs)) {
            wnd->Tick(uint32_t(sinceTick) / kTickMs, now);
            tickClock = now - uint32_t(sinceTick) % kTickMs;
        } else if (sinceTick < 0) {
            tickClock = now;
        }
        wnd->Update(now);
    }

    bool stepped = false;
    const int opBefore = vm != nullptr ? vm->GetCurrentOp() : 0;
    if (vm != nullptr && wnd->IsVisibleAndNotMinimized() && vm->ContinueOp(now) != 0) {
        stepped = true;
        if (vm->Step() == 0) {
            // Stopped rather than ended: the script met an error it cannot go on
            // from (START missing or broken, a fatal opcode), already shown.
            if (vm->IsStopped() && !vm->IsEndReached()) failureStatus = 1;
            wnd->DestroyWindow();
            g_quitRequested = 1;
        }
    }
    if (!stepped) {
        MarkPassIdle();
        // A wait the pass itself changed (a click wait turned into an auto wait)
        // may change what the housekeeping does: look again soon.
        uint32_t wake = vm != nullptr && vm->GetCurrentOp() != opBefore ? plat::kIdleWaitMs
                                                                        : wnd->IdleWakeDelay(now, tickClock);
        if (wake != UINT32_MAX) WakeBy(now + std::max<uint32_t>(wake, 1));
    }
    return true;
}

void ReadStartUpInfo(const char* key, const char* defaultValue, char* buffer, int size, const char* iniFile) {
    if (buffer == nullptr || size <= 0) return;
    std::string path = iniFile ? std::string(iniFile) : GetExeDirectory() + GetExeBaseName() + ".ini";
    plat::GetPrivateProfileString("StartUpInfo", key ? key : "", defaultValue ? defaultValue : "", buffer,
                                  uint32_t(size), path);
}
