#include "script/ScriptHost.h"

#include <cstdio>
#include <vector>

#include "game/CursorSet.h"
#include "game/GameApp.h"
#include "game/GameWnd.h"
#include "io/PackFile.h"
#include "graphics/VramManager.h"
#include "platform/MessageBox.h"
#include "platform/Types.h"
#include "platform/WindowSystem.h"
#include "platform/audio/AudioDevice.h"
#include "res/AppText.h"
#include "res/Sjis.h"
#include "script/ChildProcess.h"
#include "script/ScriptVM.h"
#include "sound/DSoundMgr.h"
#include "sound/SoundEffectMgr.h"

namespace script_host {
namespace {

// The game's scenarios: entries of the "ISF" data kind.
class PackScenarioSource : public ScenarioSource {
public:
    explicit PackScenarioSource(std::unique_ptr<CPackFile> pack) : pack_(std::move(pack)) {}

    bool Read(const std::string& name, std::vector<uint8_t>& bytes) override {
        // Not quiet: the reader shows "%s がオープンできません。" itself.
        if (!pack_->Open(name.c_str(), 0)) return false;
        const int64_t length = pack_->GetLength();
        bool ok = length >= 0;
        bytes.clear();
        // Read in pieces so that a length field never sizes memory on its own.
        uint8_t chunk[64 * 1024];
        while (ok && bytes.size() < static_cast<uint64_t>(length)) {
            const uint32_t got = pack_->Read(chunk, sizeof chunk);
            if (got == 0) break;
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
        pack_->Close();
        return ok;
    }

private:
    std::unique_ptr<CPackFile> pack_;
};

CDSoundMgr* SoundChannels() {
    if (!g_pGameWnd || !g_pGameWnd->GetSoundMgr()) return nullptr;
    return g_pGameWnd->GetSoundMgr()->GetDSoundMgr();
}

}  // namespace

std::unique_ptr<ScenarioSource> OpenScenarioArchive() {
    const std::string& kind = theApp.kindName[kKindIsf];
    auto pack = std::make_unique<CPackFile>(theApp.folder[0], kind.c_str(), "ISF");
    if (!pack->IsUsable()) {
        char text[256];
        std::snprintf(text, sizeof text, res::Sjis(res::app::kPackUnusable).c_str(), kind.c_str());
        ShowMessage(text, plat::MB_OK);
        return nullptr;
    }
    return std::make_unique<PackScenarioSource>(std::move(pack));
}

std::string StartScenarioName() { return "START"; }

void ShowMessage(const std::string& cp932Text, unsigned style) {
    if (g_pGameWnd) {
        g_pGameWnd->MessageBoxTitled(cp932Text.c_str(), style);
    } else {
        plat::MessageBox(cp932Text, theApp.title, style);
    }
}

void ShowAppMessage(const std::string& cp932Text, unsigned style) {
    plat::MessageBox(cp932Text, theApp.title, style);
}

bool AnyScreenOpen() { return g_pGameWnd && g_pGameWnd->IsScreenActive(); }

void NotifyScreensGameLoaded() {
    // Integration point: CGameWnd::NotifyScreensGameLoaded (the screens learn that a
    // game was loaded) once the main window offers it.
}

void StopMessageTyping() {
    if (g_pGameWnd && g_pGameWnd->GetVram()) g_pGameWnd->GetVram()->WndStopTypingAll();
}

void RestoreDefaultCursor() {
    if (g_pGameWnd && g_pGameWnd->GetCursors()) g_pGameWnd->GetCursors()->Restore();
}

void StopChannel(int channel) {
    if (CDSoundMgr* channels = SoundChannels()) channels->StopChannel(channel, 0);
}

void StopAndFreeChannel(int channel) {
    if (CDSoundMgr* channels = SoundChannels()) {
        channels->StopChannel(channel, 1);
        channels->FreeChannel(channel);
    }
}

ChildParams CurrentChildParams() {
    ChildParams params;
    params.gameFolder = theApp.exeDir.Get();
    params.x = theApp.windowX;
    params.y = theApp.windowY;
    params.fullScreen = theApp.fullScreen ? 1 : 0;
    params.seOn = theApp.seOn ? 1 : 0;
    params.seLevel = theApp.seLevel;
    params.bgmOn = theApp.bgmOn ? 1 : 0;
    params.bgmLevel = theApp.bgmLevel;
    // The window system gives us no id a child could use; 0 says "no window".
    params.windowId = 0;
    return params;
}

void BeginChildProgram(bool fullScreen) {
    // The game's sounds hold still while the child runs, every loaded sound kept.
    if (CDSoundMgr* channels = SoundChannels()) {
        if (plat::AudioDevice* device = channels->GetDevice()) device->SetPaused(true);
    }
    if (!g_pGameWnd) return;
    // The mixer lines are our own output's, so the child cannot change them and
    // there is nothing to remember here.
    if (fullScreen) {
        g_pGameWnd->modalUi = 1;
    } else {
        g_pGameWnd->ShowWindow(plat::SW_HIDE);
    }
}

void EndChildProgram(bool fullScreen) {
    // The sound device resumes at its rate with every loaded sound kept
    // (releasing and re-creating it would lose them).
    if (CDSoundMgr* channels = SoundChannels()) {
        if (plat::AudioDevice* device = channels->GetDevice()) device->SetPaused(false);
    }
    if (!g_pGameWnd) return;
    if (fullScreen) {
        g_pGameWnd->modalUi = 0;
        g_pGameWnd->SetDisplayMode(1, 1);
    } else {
        g_pGameWnd->SetDisplayMode(0, 1);
    }
    g_pGameWnd->ShowWindow(plat::SW_SHOW);
    // No button of ours is held after the child: no capture is left behind.
    plat::Window::ReleaseCapture();
    g_pGameWnd->SetFocus();
    g_pGameWnd->BringWindowToTop();
}

void PumpEvents() {
    plat::WindowSystem& system = plat::WindowSystem::Get();
    if (!system.HasBackend()) return;
    system.PumpBackend(true);
    // A close or quit that arrives while the child runs waits for it: the script is
    // still inside CHILD and must not be torn down under it.
    std::vector<plat::WindowSystem::Entry> held;
    plat::WindowSystem::Entry entry;
    while (system.Take(&entry)) {
        if (entry.quit || entry.msg.message == plat::WM_CLOSE) {
            held.push_back(entry);
            continue;
        }
        system.Dispatch(entry);
    }
    for (const plat::WindowSystem::Entry& e : held) {
        if (e.quit) {
            system.PostQuit(e.quitCode);
        } else {
            system.Post(system.TopLevel(), e.msg.message, e.msg.wParam, e.msg.lParam);
        }
    }
}

void ReactivateMainWindow() {
    if (g_pGameWnd) g_pGameWnd->SetFocus();
}

}  // namespace script_host
