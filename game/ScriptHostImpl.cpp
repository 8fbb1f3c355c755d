/*
 * Carries out the script's requests on one main window, wnd_, and on the globals theApp and
 * theSystemData. Most methods forward a call or set a flag in the window's own state, so almost
 * nothing is kept here. The pack and command window getters lend raw pointers that the window's
 * holders still own; one from SoundPack dies when ReplaceDataArchive swaps that pack.
 * BeginChildProgram and EndChildProgram form a pair and need the same fullScreen value, because
 * each branch of the second undoes that branch of the first.
 */
#include "game/ScriptHostImpl.h"

#include "game/CursorSet.h"
#include "game/GameApp.h"
#include "game/GameWnd.h"
#include "graphics/GfxPackFile.h"
#include "graphics/VramManager.h"
#include "io/PackFile.h"
#include "io/SystemDataFile.h"
#include "platform/Types.h"
#include "platform/audio/AudioDevice.h"
#include "script/TextState.h"
#include "sound/DSoundMgr.h"
#include "sound/MoviePlayer.h"
#include "sound/SoundEffectMgr.h"

GameAppSettings& CGameScriptHost::Settings() { return theApp; }

CSystemDataFile& CGameScriptHost::SaveFile() { return theSystemData; }

void CGameScriptHost::ShowMessage(const std::string& cp932Text, unsigned style) {
    wnd_.MessageBoxTitled(cp932Text.c_str(), style);
}

bool CGameScriptHost::AnyScreenOpen() { return wnd_.IsScreenActive(); }

CSysScreenMgr* CGameScriptHost::Screens() { return wnd_.GetScreenMgr(); }
CVramManager* CGameScriptHost::Vram() { return wnd_.GetVram(); }
CSoundEffectMgr* CGameScriptHost::SoundMgr() { return wnd_.GetSoundMgr(); }
CCDAudio* CGameScriptHost::Cd() { return wnd_.GetCd(); }
CMixerVolume* CGameScriptHost::Mixer() { return wnd_.GetMixer(); }
CMoviePlayer* CGameScriptHost::Movie() { return wnd_.GetMovie(); }

CPackFile* CGameScriptHost::SoundPack(ScriptSoundPack which) {
    switch (which) {
        case ScriptSoundPack::kMusic: return wnd_.packs.wmscPack.get();
        case ScriptSoundPack::kEffects: return wnd_.packs.sePack.get();
        case ScriptSoundPack::kVoice: return wnd_.packs.voicePack.get();
    }
    // Reached only by a value outside the three cases, which have no default beside them.
    return nullptr;
}

CCmdWnd* CGameScriptHost::CommandWindow() { return wnd_.commandWindows.cmdWnd.get(); }

// Null means either an index outside 0 to kCmdTextWndCount - 1 or a holder that is still empty, so
// callers must check.
CCmdTextWnd* CGameScriptHost::TextCommandWindow(int index) {
    return index >= 0 && index < kCmdTextWndCount ? wnd_.commandWindows.cmdTextWnd[index].get() : nullptr;
}

// Like the other cursor calls below, this does nothing while the window has no cursor set.
void CGameScriptHost::LoadCursorFile(int slot, const char* file) {
    if (CCursorSet* cursors = wnd_.GetCursors()) cursors->LoadCursorFile(slot, file);
}

void CGameScriptHost::SelectCursor(int number) {
    if (CCursorSet* cursors = wnd_.GetCursors()) cursors->Select(number);
}

void CGameScriptHost::SetCursorOverride(int number) {
    if (CCursorSet* cursors = wnd_.GetCursors()) cursors->SetOverride(number);
}

void CGameScriptHost::ShowCursor(int number) {
    if (CCursorSet* cursors = wnd_.GetCursors()) cursors->Show(number);
}

void CGameScriptHost::RestoreCursor() {
    if (CCursorSet* cursors = wnd_.GetCursors()) cursors->Restore();
}

int CGameScriptHost::ShownCursorSlot() {
    const CCursorSet* cursors = wnd_.GetCursors();
    // Slot 0 is also the answer without a cursor set, so 0 alone does not prove that one exists.
    return cursors != nullptr ? cursors->GetShownSlot() : 0;
}

// Keeps its own copy of the rectangle, so the caller's may go out of scope; null drops the stored
// one.
void CGameScriptHost::StoreCursorClip(const plat::RECT* screenRect) {
    std::unique_ptr<plat::RECT>& stored = wnd_.mouse.clipRect;
    if (screenRect == nullptr) {
        stored.reset();
        return;
    }
    // Allocates only the first time or after a reset; later calls overwrite the same rectangle in
    // place.
    if (!stored) stored = std::make_unique<plat::RECT>();
    *stored = *screenRect;
}

bool CGameScriptHost::IsWindowOpen() { return !wnd_.lifecycle.closing; }

void CGameScriptHost::UpdateWindow(uint32_t now) { wnd_.Update(now); }

void CGameScriptHost::RepaintScreen() {
    static constexpr plat::RECT kWholeWindow{0, 0, plat::kScreenWidth, plat::kScreenHeight};
    if (!wnd_.lifecycle.closing) wnd_.InvalidateAndUpdate(&kWholeWindow, 0);
}

bool CGameScriptHost::MessageWindowsHidden() { return wnd_.GetMessageWindowState() == 2; }

bool CGameScriptHost::LeftButtonHeld() { return wnd_.mouse.leftHeld != 0; }

void CGameScriptHost::SetRightClickMenuAllowed(bool on) { wnd_.ui.rightClickMenuAllowed = on ? 1 : 0; }

// The two flags are not symmetrical: save is written both ways, while alsoLoad can only switch
// loading on. With save false and alsoLoad true, saving ends at 0 and loading at 1; with alsoLoad
// false, loading keeps its value.
void CGameScriptHost::SetQuickSaveAllowed(bool save, bool alsoLoad) {
    wnd_.ui.saveAllowed = save ? 1 : 0;
    if (alsoLoad) wnd_.ui.loadAllowed = 1;
}

bool CGameScriptHost::IsBacklogAllowed() { return wnd_.ui.backlogAllowed != 0; }
void CGameScriptHost::SetBacklogAllowed(bool on) { wnd_.ui.backlogAllowed = on ? 1 : 0; }

// Opens the new archive first and swaps it in only if it is usable, so a failed call returns false
// with the old pack still in place.
bool CGameScriptHost::ReplaceDataArchive(int kind, const std::string& name) {
    GameWndPacks& packs = wnd_.packs;
    const std::string* folder = theApp.folder;
    if (kind == 1) {
        auto pack = std::make_unique<CGfxPackFile>(folder[1], name.c_str(), "GGD");
        if (!pack->IsUsable()) return false;
        // The VRAM manager gets the new pack before the assignment below destroys the old one, so
        // it is not left pointing at freed memory.
        if (CVramManager* vram = wnd_.GetVram()) vram->SetGfxPack(pack.get());
        packs.gfxPack = std::move(pack);
        return true;
    }
    struct Target {
        std::unique_ptr<CPackFile>* pack;
        int folder;
        const char* tag;
    };
    // Picks holder, folder index and tag together: kind 3, for example, opens name in folder[2]
    // with tag "MID" and replaces midiPack. Any kind other than 1 to 5 lands on dataPack.
    const Target target = kind == 2   ? Target{&packs.sePack, 1, "ogg"}
                          : kind == 3 ? Target{&packs.midiPack, 2, "MID"}
                          : kind == 4 ? Target{&packs.voicePack, 3, "ogg"}
                          : kind == 5 ? Target{&packs.wmscPack, 2, "ogg"}
                                      : Target{&packs.dataPack, 1, ""};
    auto pack = std::make_unique<CPackFile>(folder[target.folder], name.c_str(), target.tag);
    if (!pack->IsUsable()) return false;
    CSoundEffectMgr* se = wnd_.GetSoundMgr();
    CDSoundMgr* ds = se ? se->GetDSoundMgr() : nullptr;
    // Only music is handed on here, and it must happen before the move below, which empties pack
    // and frees the old archive.
    if (kind == 5 && ds) ds->SetMusicPack(pack.get());
    *target.pack = std::move(pack);
    return true;
}

// Unlike BeginMusicFadeOutWait, this does not remember the old menu flag; loadAllowed is left
// alone.
void CGameScriptHost::WithdrawMenuAndSave() {
    wnd_.ui.rightClickMenuAllowed = 0;
    wnd_.ui.saveAllowed = 0;
}

bool CGameScriptHost::BeginMusicFadeOutWait() {
    // Must come before the flag is cleared, or the saved value would always be 0.
    wnd_.ui.savedRightClickMenu = wnd_.ui.rightClickMenuAllowed;
    wnd_.ui.rightClickMenuAllowed = 0;
    wnd_.musicFade.fadeOutWait = 1;
    return true;
}

void CGameScriptHost::StartKeepAliveSound() { wnd_.StartKeepAliveSound(); }

uint8_t CGameScriptHost::PlayMovie(CMoviePlayer& movie) { return movie.Play(&wnd_, 0); }

void CGameScriptHost::SetClickArea(int index, const ClickArea& area) {
    // The mask keeps the index inside the array provided kClickAreaCount is a power of two; an
    // index equal to the count wraps to 0 instead of failing.
    ClickArea& target = wnd_.areas.clickAreas[index & (kClickAreaCount - 1)];
    // The highlight is the window's own and stays.
    const uint8_t highlighted = target.highlighted;
    target = area;
    target.highlighted = highlighted;
}

void CGameScriptHost::SetAreaNav(int index, const AreaNavEntry& nav) {
    AreaNavEntry& entry = wnd_.areas.areaNav[index & (kClickAreaCount - 1)];
    entry = nav;
    // Set after the copy, so the entry counts as valid whatever the caller's nav.valid held.
    entry.valid = 1;
}

void CGameScriptHost::SetNavDefault(int32_t value) { wnd_.SetNavDefault(value); }
void CGameScriptHost::StartAreaClickWait() { wnd_.StartAreaClickWait(); }
void CGameScriptHost::StopAreaClickWait() { wnd_.StopAreaClickWait(); }

void CGameScriptHost::PollAreaInput(int32_t areaVariable, int32_t stateVariable, int32_t count,
                                    bool cancelAllowed, bool useRecorded) {
    wnd_.PollAreaInput(areaVariable, stateVariable, count, cancelAllowed, useRecorded);
}

bool CGameScriptHost::StartAreaHover(int32_t areaVariable, int32_t stateVariable, int32_t count,
                                     bool rightAnswers, bool useRecorded) {
    wnd_.StartAreaHover(areaVariable, stateVariable, count, rightAnswers, useRecorded);
    // Success is read from the window's hover mode after the start, so false means that no hover
    // wait is on.
    return wnd_.areas.areaHoverMode != 0;
}

bool CGameScriptHost::LoadHitMap(const char* name, int32_t x, int32_t y) {
    return wnd_.LoadHitMap(name, x, y);
}
void CGameScriptHost::ClearHitMap() { wnd_.ClearHitMap(); }
void CGameScriptHost::PaintHitMap(const int32_t values[9]) { wnd_.PaintHitMap(values); }

void CGameScriptHost::BeginChildProgram(bool fullScreen) {
    // The game's sounds hold still while the child runs, every loaded sound kept.
    if (CDSoundMgr* channels = SoundChannels()) {
        if (plat::AudioDevice* device = channels->GetDevice()) device->SetPaused(true);
    }
    // The mixer lines are our own output's, so the child cannot change them and
    // there is nothing to remember here.
    if (fullScreen) {
        // In full screen the window stays shown and is only marked modal; otherwise it is hidden
        // until EndChildProgram shows it again.
        wnd_.ui.modalUi = 1;
    } else {
        wnd_.ShowWindow(plat::SW_HIDE);
    }
}

void CGameScriptHost::EndChildProgram(bool fullScreen) {
    // The sound device resumes at its rate with every loaded sound kept
    // (releasing and re-creating it would lose them).
    if (CDSoundMgr* channels = SoundChannels()) {
        if (plat::AudioDevice* device = channels->GetDevice()) device->SetPaused(false);
    }
    if (fullScreen) {
        // Clears the mark BeginChildProgram set. It goes straight to 0 with no earlier value
        // restored, so a modal state from before the child does not survive.
        wnd_.ui.modalUi = 0;
        wnd_.SetDisplayMode(1, 1);
    } else {
        wnd_.SetDisplayMode(0, 1);
    }
    // Runs in both cases, though only the windowed branch hid the window; focus and raising follow
    // once it is visible.
    wnd_.ShowWindow(plat::SW_SHOW);
    // No button of ours is held after the child: no capture is left behind.
    plat::Window::ReleaseCapture();
    wnd_.SetFocus();
    wnd_.BringWindowToTop();
}

void CGameScriptHost::ReactivateMainWindow() { wnd_.SetFocus(); }
