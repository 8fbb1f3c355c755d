// The main window's screen and dialog launchers, the quick save and quick load
// into slots 50..59, the thumbnail strip of the save and load screens and the
// return to the title. Every opener goes through the screen manager and answers
// false when that screen does not exist.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "dialogs/DataSheet.h"
#include "dialogs/DataSheetView.h"
#include "dialogs/GrpOutRequest.h"
#include "dialogs/MyPropertyPage.h"
#include "dialogs/ScreenSaveDlg.h"
#include "dialogs/ScreenSaveView.h"
#include "dialogs/SystemSheet.h"
#include "game/CursorSet.h"
#include "game/GameApp.h"
#include "game/GameHosts.h"
#include "game/GameWnd.h"
#include "graphics/GadAnimPlayer.h"
#include "graphics/Surface.h"
#include "graphics/VramManager.h"
#include "io/FileUtil.h"
#include "io/SystemDataFile.h"
#include "platform/Clock.h"
#include "platform/Input.h"
#include "platform/MessageBox.h"
#include "platform/Sjis.h"
#include "res/SaveStrings.h"
#include "res/SystemSheetText.h"
#include "screens/SysScreenMgr.h"
#include "script/GameInfo.h"
#include "script/OptionVars.h"
#include "script/ScriptVM.h"
#include "sound/DSoundMgr.h"
#include "sound/MoviePlayer.h"
#include "sound/SoundChannels.h"
#include "sound/SoundEffectMgr.h"

namespace {
constexpr int kFirstQuickSlot = 50;
constexpr int kLastQuickSlot = 59;
constexpr uint64_t kThumbnailAt = 56;  // past the save time and the bitmap header
constexpr size_t kThumbnailBytes = 96 * 72 * 3;
constexpr uint32_t kQuickSavePauseMs = 40;
}  // namespace

bool CGameWnd::OpenOptionScreen() { return screenMgr != nullptr && screenMgr->OpenOptions(); }
bool CGameWnd::OpenSaveScreen() { return screenMgr != nullptr && screenMgr->OpenSave(); }
bool CGameWnd::OpenLoadScreen() { return screenMgr != nullptr && screenMgr->OpenLoad(); }
bool CGameWnd::OpenMenuScreen() { return screenMgr != nullptr && screenMgr->OpenMenu(); }
bool CGameWnd::OpenBacklogScreenNow() { return screenMgr != nullptr && screenMgr->OpenBacklog(); }
bool CGameWnd::OpenTitleScreen(int resultVariable) {
    return screenMgr != nullptr && screenMgr->OpenTitle(resultVariable);
}

bool CGameWnd::OpenConfirm(const char* text, void (*callback)(bool yes, CGameWnd* window),
                           CGameWnd* context) {
    return screenMgr != nullptr &&
           screenMgr->OpenConfirm(text, [callback, context](bool yes) { callback(yes, context); });
}

bool CGameWnd::IsScreenOpen(int id) const { return screenMgr != nullptr && screenMgr->IsScreenOpen(id); }
bool CGameWnd::IsLoadScreenDone() const { return screenMgr != nullptr && screenMgr->IsLoadDone(); }
bool CGameWnd::IsTitleRequested() const { return screenMgr != nullptr && screenMgr->IsTitleRequested(); }
bool CGameWnd::NotifyScreensGameLoaded() { return screenMgr != nullptr && screenMgr->NotifyGameLoaded(); }
bool CGameWnd::CanToggleWindows() const { return screenMgr == nullptr || screenMgr->IsGameShown(); }
CSurface* CGameWnd::GetSnapshotSurface() const { return screenMgr ? screenMgr->GetSnapshot() : nullptr; }
CSurface* CGameWnd::GetThumbnailSurface() const { return screenMgr ? screenMgr->GetThumbnails() : nullptr; }
uint16_t CGameWnd::ReadJoystickState() const { return screenMgr ? CSysScreenMgr::ReadJoystick() : 0; }

void CGameWnd::SetConfirmKind(int id, int kind) {
    if (screenMgr) screenMgr->SetScreenKind(id, kind);
}

void CGameWnd::SetScreenString(int id, int index, const char* text) {
    if (screenMgr) screenMgr->SetScreenString(id, index, text);
}

void CGameWnd::PlaySystemSound(const char* name, int optional, int volume) {
    if (screenMgr) screenMgr->PlaySystemSound(name, optional != 0, volume);
}

// ---- the modal bracket --------------------------------------------------------------

void CGameWnd::RunModal(const std::function<void()>& body) {
    const uint8_t savedMenu = ui.rightClickMenuAllowed;
    ui.rightClickMenuAllowed = 0;
    ui.modalUi = 1;
    const bool ctrlBefore = plat::GetKeyState(plat::VK_CONTROL) < 0;
    const bool shiftBefore = plat::GetKeyState(plat::VK_SHIFT) < 0;
    body();
    // A skip key released while the sheet was up ends its skip.
    if (ctrlBefore && plat::GetKeyState(plat::VK_CONTROL) >= 0) SetSkip(-1);
    if (shiftBefore && plat::GetKeyState(plat::VK_SHIFT) >= 0 && vm) vm->SetShiftSkip(0);
    ui.modalUi = 0;
    ui.rightClickMenuAllowed = savedMenu;
}

// The system settings sheet over the game, inside the modal bracket; the sound
// channel manager reads sheetOpen meanwhile.
void CGameWnd::OpenSystemSheet(int page) {
    CGameSystemSheetHost host(*this);
    SystemSheetServices services;
    services.settings = &theApp;
    services.host = &host;
    services.soundMgr = soundMgr.get();
    services.mixer = mixer.get();
    services.cd = cd.get();
    services.sePack = packs.sePack.get();
    services.voicePack = packs.voicePack.get();
    services.musicPack = packs.wmscPack.get();
    // The script's option pages the interpreter has descriptions for follow the
    // settings page; they outlive the sheet's run.
    std::optional<CScriptOptionVars> optionVars;
    std::optional<CScriptOptionPages> optionPages;
    if (vm) {
        optionVars.emplace(*vm);
        optionPages.emplace(vm->GetDialogPages(), *optionVars, theSystemData.block.optionValues);
    }
    CNVEPropertySheetSystem sheet(plat::Sjis(res::sheet::kSheetCaption), services);
    if (optionPages) optionPages->AddTo(sheet);
    sheet.SetActivePage(page);
    RunModal([&] {
        ui.sheetOpen = 1;
        sheet.DoModal(this);
        ui.sheetOpen = 0;
    });
}

void CGameWnd::OpenDataSheet(int modes, int kind, int page) {
    if (!vm) return;
    CGameDataSheetHost host(*this);
    CNVEPSData sheet(host);
    char savePath[512];
    GetSaveFilePath(savePath, sizeof savePath);
    const bool canSave = (modes & 2) != 0 && ui.saveAllowed != 0;
    const bool canLoad = (modes & 1) != 0 && FileExists(savePath);
    if (!canSave) sheet.RemoveSavePages();
    if (!canLoad) sheet.RemoveLoadPages();
    if (sheet.PageCount() == 0) return;
    sheet.SetActivePage(page + (canSave && canLoad && kind == 2 ? CNVEPSData::kPagesPerGroup : 0));
    int result = 0;
    RunModal([&] { result = RunDataSheet(sheet, this); });
    if (result != CNVEPSData::kLoadedCode) return;
    // A game was loaded: what runs stops, and the script starts again at "LOAD".
    if (vram) vram->StopEffect(255);
    if (CDSoundMgr* ds = DSound()) {
        for (int channel = sound_channel::kFirstEffect; channel < sound_channel::kEffectCount; ++channel)
            ds->StopChannel(channel, 0);
        ds->StopChannel(sound_channel::kVoice, 0);
    }
    if (cursors) cursors->Restore();
    if (movie && movie->IsRunning()) {
        activation.leaveFullScreenOnDeactivate = 0;
        movie->Stop();
        SetFocus();
        BringWindowToTop();
    }
    EndAreaInput();
    vm->ResetCallStacks();
    if (vm->LoadScenario("LOAD") == 0) {
        lifecycle.closing = 1;
        DestroyWindow();
        return;
    }
    vm->EndOp();
    NotifyScreensGameLoaded();
}

plat::LRESULT CGameWnd::OnScreenSave(const GrpOutRequest* request, uint32_t plane) {
    if (lifecycle.closing || vm == nullptr || vm->IsEndReached() || request == nullptr) return 0;
    // The names come from the scenario: plain names only.
    if (!IsPlainRequest(*request)) {
        std::fprintf(stderr, "taleloom: GRPOUT refused: a name holds a folder separator or \"..\"\n");
        return 0;
    }
    const CSurface* source = vram ? vram->GetSlot(int32_t(plane % 128)) : nullptr;
    std::string folder = theApp.folder[0];
    if (!folder.empty() && folder.back() != '/') folder += '/';
    folder += "BMP/";
    CScreenSaveDlg dialog(folder, source, *request, packs.gfxPack.get());
    const std::string gameFolder = GetExeDirectory();
    // The modal bracket without the key re-check of the property sheets.
    const uint8_t savedMenu = ui.rightClickMenuAllowed;
    ui.rightClickMenuAllowed = 0;
    ui.modalUi = 1;
    RunScreenSaveDialog(dialog, gameFolder, this);
    ui.modalUi = 0;
    ui.rightClickMenuAllowed = savedMenu;
    return 0;
}

// ---- quick save and quick load ------------------------------------------------------

bool CGameWnd::AnyQuickSlotUsed() const {
    for (int slot = kFirstQuickSlot; slot <= kLastQuickSlot; ++slot)
        if (theSystemData.directory[slot].offset != 0) return true;
    return false;
}

bool CGameWnd::IsQuickConfirmOn() const { return theSystemData.block.quickWithoutAsking == 0; }

int CGameWnd::PickQuickSlot(bool forSave) const {
    if (!vm) return -1;
    using Key = std::tuple<uint32_t, uint32_t, uint32_t>;
    int best = -1;
    Key bestKey{};
    for (int slot = kFirstQuickSlot; slot <= kLastQuickSlot; ++slot) {
        if (vm->GetSlotSectionOffset(slot, 2) == 0) {
            if (forSave) return slot;
            continue;
        }
        SYSTEMTIME t{};
        if (!vm->ReadSlotTime(slot, &t)) continue;
        const Key key{(uint32_t(t.wYear) * 256 + t.wMonth) * 256 + t.wDay,
                      (uint32_t(t.wHour) * 256 + t.wMinute) * 256 + t.wSecond, t.wMilliseconds};
        // Saving replaces the oldest, loading takes the newest; ties keep the lower slot.
        if (best < 0 || (forSave ? key < bestKey : key > bestKey)) {
            best = slot;
            bestKey = key;
        }
    }
    return best;
}

void CGameWnd::QuickSave() {
    if (!vm) return;
    const int slot = PickQuickSlot(true);
    if (slot < 0) {
        // Every quick slot is used and none can be read: say so rather than save nothing.
        MessageBoxTitled(plat::Sjis(res::kSaveFailed).c_str(), plat::MB_OK);
        return;
    }
    vm->SaveToSlot(slot);
    LoadThumbnail(slot);
    plat::SleepMs(kQuickSavePauseMs);
}

bool CGameWnd::QuickLoad() {
    if (!vm) return false;
    const int slot = PickQuickSlot(false);
    if (slot < 0) return false;
    // A load that failed changed nothing the screens need to hear of.
    if (!vm->LoadSlotAndRefresh(slot)) return false;
    NotifyScreensGameLoaded();
    return true;
}

// ---- thumbnails ----------------------------------------------------------------------

bool CGameWnd::StoreThumbnail(int slot, std::vector<uint8_t>& buffer) {
    CSurface* strip = GetThumbnailSurface();
    if (!strip || slot < 0 || slot >= CSysScreenMgr::kThumbCount) return false;
    std::fill(buffer.begin(), buffer.end(), uint8_t(0));
    const uint32_t offset = theSystemData.directory[slot].offset;
    if (offset != 0) {
        // A record cut short by the file's end reads as far as it goes; the rest is black.
        const int64_t length = theSystemData.GetFileLength();
        const int64_t start = int64_t(offset) + int64_t(kThumbnailAt);
        const int64_t available = std::clamp<int64_t>(length - start, 0, int64_t(kThumbnailBytes));
        if (available > 0) theSystemData.ReadRecord(slot, kThumbnailAt, buffer.data(), size_t(available));
    }
    const int32_t stride = strip->GetStride();
    uint8_t* cell = strip->GetBits() + int64_t(stride) * CSysScreenMgr::kThumbHeight * slot;
    std::array<uint8_t, size_t(CSysScreenMgr::kThumbWidth) * 4> row{};
    for (int32_t y = 0; y < CSysScreenMgr::kThumbHeight; ++y) {
        const uint8_t* from = buffer.data() + size_t(y) * CSysScreenMgr::kThumbWidth * 3;
        for (int32_t x = 0; x < CSysScreenMgr::kThumbWidth; ++x) {
            row[size_t(x) * 4] = from[x * 3];
            row[size_t(x) * 4 + 1] = from[x * 3 + 1];
            row[size_t(x) * 4 + 2] = from[x * 3 + 2];
            row[size_t(x) * 4 + 3] = 0;
        }
        // Rows already right are left unwritten: the black cells of unused slots
        // then take no memory in the strip.
        uint8_t* to = cell + int64_t(y) * stride;
        if (std::memcmp(to, row.data(), row.size()) != 0) std::memcpy(to, row.data(), row.size());
    }
    return true;
}

bool CGameWnd::LoadThumbnail(int slot) {
    std::vector<uint8_t> buffer(kThumbnailBytes);
    return StoreThumbnail(slot, buffer);
}

bool CGameWnd::LoadAllThumbnails() {
    std::vector<uint8_t> buffer(kThumbnailBytes);
    for (int slot = 0; slot < CSysScreenMgr::kThumbCount; ++slot) StoreThumbnail(slot, buffer);
    return true;
}

// ---- the return to the title -----------------------------------------------------------

void CGameWnd::ReturnToTitle() {
    if (!vm) return;
    vm->ClearSkipClickRequest();
    if (vram) {
        if (vram->AnimPlayer().AnyRunning()) vram->AnimPlayer().StopRange(1, 0, 15);
        vram->DeleteAllAnimations();
    }
    if (CDSoundMgr* ds = DSound())
        for (int channel = sound_channel::kFirstEffect; channel < sound_channel::kEffectCount; ++channel)
            ds->StopChannel(channel, 0);
    if (cursors) cursors->Restore();
    if (movie && movie->IsRunning()) {
        activation.leaveFullScreenOnDeactivate = 0;
        movie->Stop();
    }
    // A hover wait loses its highlight and the click recording stops.
    EndAreaInput();
    if (vram) {
        vram->WndCloseTextAll();
        vram->WndCloseChoiceAll();
    }
    vm->RestartScenario("TITLE");
}

void QuickSaveConfirmCallback(bool yes, CGameWnd* window) {
    if (window != nullptr && yes) window->QuickSave();
}

void QuickLoadConfirmCallback(bool yes, CGameWnd* window) {
    if (window == nullptr) return;
    if (yes) {
        window->QuickLoad();
    } else if (CScriptVM* vm = window->GetVm()) {
        // The answering click must not also end a click wait.
        vm->SetWaitForRelease();
    }
}
