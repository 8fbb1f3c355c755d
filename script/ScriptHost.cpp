#include "script/ScriptHost.h"

#include <cstdio>
#include <vector>

#include "io/PackFile.h"
#include "platform/MessageBox.h"
#include "platform/Sjis.h"
#include "platform/WindowSystem.h"
#include "res/AppText.h"
#include "screens/SysScreenMgr.h"
#include "script/ScriptVM.h"
#include "sound/DSoundMgr.h"
#include "sound/SoundEffectMgr.h"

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

}  // namespace

std::unique_ptr<ScenarioSource> CScriptHost::OpenScenarioArchiveNamed(const std::string& name) {
    auto pack = std::make_unique<CPackFile>(Settings().folder[0], name.c_str(), "ISF");
    if (!pack->IsUsable()) return nullptr;
    return std::make_unique<PackScenarioSource>(std::move(pack));
}

std::unique_ptr<ScenarioSource> CScriptHost::OpenScenarioArchive() {
    GameAppSettings& settings = Settings();
    const std::string& kind = settings.kindName[kKindIsf];
    auto pack = std::make_unique<CPackFile>(settings.folder[0], kind.c_str(), "ISF");
    if (!pack->IsUsable()) {
        char text[256];
        std::snprintf(text, sizeof text, plat::Sjis(res::app::kPackUnusable).c_str(), kind.c_str());
        ShowMessage(text, plat::MB_OK);
        return nullptr;
    }
    return std::make_unique<PackScenarioSource>(std::move(pack));
}

void CScriptHost::ShowAppMessage(const std::string& cp932Text, unsigned style) {
    plat::MessageBox(cp932Text, Settings().title, style);
}

CDSoundMgr* CScriptHost::SoundChannels() {
    CSoundEffectMgr* mgr = SoundMgr();
    return mgr ? mgr->GetDSoundMgr() : nullptr;
}

void CScriptHost::PumpEvents() {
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

CNullScriptHost::CNullScriptHost()
    : ownSettings_(std::make_unique<GameAppSettings>()),
      ownSaveFile_(std::make_unique<CSystemDataFile>()),
      settings_(*ownSettings_),
      saveFile_(*ownSaveFile_) {}

CNullScriptHost::CNullScriptHost(GameAppSettings& settings, CSystemDataFile& saveFile)
    : settings_(settings), saveFile_(saveFile) {}

CNullScriptHost::~CNullScriptHost() = default;

void CNullScriptHost::ShowMessage(const std::string& cp932Text, unsigned style) {
    plat::MessageBox(cp932Text, settings_.title, style);
}

bool CNullScriptHost::AnyScreenOpen() { return screens_ != nullptr && screens_->IsAnyScreenOpen(); }
