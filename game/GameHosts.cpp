/*
 * Connects the script interpreter, the system screens, the message windows, the typing code and
 * the sound channels to the main window, mostly by forwarding a request to an object the window
 * owns. The script and sheet hosts work on their wnd_ member. The shared hosts look up g_pGameWnd
 * on each use instead, so they can outlive a window and fall back to null, zero or no action
 * without one. The message window host passes the common requests on to the screen host, so both
 * give the same answers. Swapping an archive and running a child program depend on the order of
 * their steps.
 */
#include "game/GameHosts.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "dialogs/GrpOutRequest.h"
#include "game/CursorSet.h"
#include "game/GameApp.h"
#include "game/GameWnd.h"
#include "graphics/GfxPackFile.h"
#include "graphics/VramManager.h"
#include "io/PackFile.h"
#include "io/SystemDataFile.h"
#include "platform/Clock.h"
#include "platform/Input.h"
#include "platform/MessageBox.h"
#include "platform/Types.h"
#include "platform/audio/AudioDevice.h"
#include "screens/SysScreenHost.h"
#include "screens/SysScreenMgr.h"
#include "screens/SysScreenMgrHost.h"
#include "script/GameFlags.h"
#include "script/GameInfo.h"
#include "script/SaveSlots.h"
#include "script/ScriptVM.h"
#include "script/TextState.h"
#include "script/VarArray.h"
#include "sound/DSoundMgr.h"
#include "sound/MoviePlayer.h"
#include "sound/SoundChannelListener.h"
#include "sound/SoundChannels.h"
#include "sound/SoundEffectMgr.h"
#include "textwnd/MsgWndHost.h"
#include "textwnd/MsgWndSet.h"
#include "textwnd/MsgWndTextHost.h"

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

// The pointer is borrowed from the window's pack holder. ReplaceDataArchive frees the old pack, so
// a pointer kept across such a call would dangle; ask again instead.
CPackFile* CGameScriptHost::SoundPack(ScriptSoundPack which) {
    switch (which) {
        case ScriptSoundPack::kMusic: return wnd_.packs.wmscPack.get();
        case ScriptSoundPack::kEffects: return wnd_.packs.sePack.get();
        case ScriptSoundPack::kVoice: return wnd_.packs.voicePack.get();
    }
    return nullptr;
}

CCmdWnd* CGameScriptHost::CommandWindow() { return wnd_.commandWindows.cmdWnd.get(); }

CCmdTextWnd* CGameScriptHost::TextCommandWindow(int index) {
    return index >= 0 && index < kCmdTextWndCount ? wnd_.commandWindows.cmdTextWnd[index].get() : nullptr;
}

// The value goes on as a cursor number, which the set turns into a slot: 0 lands in slot 14, the
// first behind the system shapes. The load result is dropped, so after a failed load the script
// runs on with the slot's earlier cursor.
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
    return cursors != nullptr ? cursors->GetShownSlot() : 0;
}

// Keeps a copy, so the caller's rectangle may go away afterwards. Null drops the copy, and a later
// rectangle overwrites the existing one in place. The clip is recorded here, not applied.
void CGameScriptHost::StoreCursorClip(const plat::RECT* screenRect) {
    std::unique_ptr<plat::RECT>& stored = wnd_.mouse.clipRect;
    if (screenRect == nullptr) {
        stored.reset();
        return;
    }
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

// Saving follows its flag both ways, but loading can only be switched on here: with alsoLoad
// false, loadAllowed keeps its value.
void CGameScriptHost::SetQuickSaveAllowed(bool save, bool alsoLoad) {
    wnd_.ui.saveAllowed = save ? 1 : 0;
    if (alsoLoad) wnd_.ui.loadAllowed = 1;
}

bool CGameScriptHost::IsBacklogAllowed() { return wnd_.ui.backlogAllowed != 0; }
void CGameScriptHost::SetBacklogAllowed(bool on) { wnd_.ui.backlogAllowed = on ? 1 : 0; }

// The message is queued and carries the bare pointer, so the request must stay alive until the
// window has handled it. A null request is dropped first because its plane is read right here.
void CGameScriptHost::RequestScreenSave(const GrpOutRequest* request) {
    if (request) wnd_.PostMessage(WM_USER_SCREENSHOT, plat::WPARAM(request), plat::LPARAM(request->plane));
}

// ---- the save/load sheet ------------------------------------------------------------

bool CGameDataSheetHost::ReadSlotSummary(int slot, SheetSlotSummary& out) {
    // The reads go into locals first, so out is untouched when one of them fails. A missing
    // interpreter or a negative slot counts as a failed read.
    CScriptVM* vm = wnd_.GetVm();
    SYSTEMTIME t{};
    GameInfo info{};
    // Each slot on its own: one damaged entry leaves the others readable.
    if (!vm || slot < 0 || !vm->ReadSlotTime(slot, &t) || !vm->ReadSlotGameInfo(slot, &info)) return false;
    out.year = t.wYear, out.month = t.wMonth, out.day = t.wDay;
    out.hour = t.wHour, out.minute = t.wMinute, out.second = t.wSecond;
    // The title may fill its array to the last byte with no terminator, so strnlen bounds the copy
    // at the array's size.
    out.title.assign(info.title, strnlen(info.title, sizeof info.title));
    return true;
}

bool CGameDataSheetHost::ReadSlotPreview(int slot, std::vector<uint8_t>& pixels) {
    // The picture is always 96 x 72 at 24 bits, behind its bitmap header.
    pixels.assign(size_t(save_record::kThumbnailPixelBytes), 0);
    // The offset skips the bitmap header as well, so only pixels land in the buffer. A row takes
    // 96 x 3 = 288 bytes, a multiple of four that needs no padding, which makes 288 x 72 = 20736
    // bytes in all.
    return theSystemData.ReadRecord(slot,
                                    uint64_t(save_record::kThumbnailOffset + save_record::kBitmapHeaderBytes),
                                    pixels.data(), pixels.size());
}

bool CGameDataSheetHost::SaveSlot(int slot) {
    CScriptVM* vm = wnd_.GetVm();
    return vm && vm->SaveToSlot(slot);
}

bool CGameDataSheetHost::LoadSlot(int slot) {
    CScriptVM* vm = wnd_.GetVm();
    return vm && vm->ApplySlotRecord(slot);
}

void CGameDataSheetHost::RefreshThumbnail(int slot) { wnd_.LoadThumbnail(slot); }

// Swaps one of the window's packs for the archive called name. The new pack is built and tested
// first, so a failure returns false with the old one still in use. Kind 1 is graphics, 2 effects,
// 3 MIDI, 4 voice and 5 music; every other value, 0 included, replaces the data pack.
bool CGameScriptHost::ReplaceDataArchive(int kind, const std::string& name) {
    GameWndPacks& packs = wnd_.packs;
    const std::string* folder = theApp.folder;
    if (kind == 1) {
        auto pack = std::make_unique<CGfxPackFile>(folder[1], name.c_str(), "GGD");
        if (!pack->IsUsable()) return false;
        // The VRAM manager is switched to the new pack before the assignment below destroys the
        // old one, so it is not left with a freed pointer. Moving the unique_ptr does not move the
        // pack, so the address given here stays good.
        if (CVramManager* vram = wnd_.GetVram()) vram->SetGfxPack(pack.get());
        packs.gfxPack = std::move(pack);
        return true;
    }
    struct Target {
        std::unique_ptr<CPackFile>* pack;
        // Index into theApp.folder. Effects and data share folder 1 with the graphics, MIDI and
        // music share folder 2, and voice uses folder 3, which LoadDefaults points at folder 1's
        // path when there is no voice folder.
        int folder;
        const char* tag;
    };
    const Target target = kind == 2   ? Target{&packs.sePack, 1, "ogg"}
                          : kind == 3 ? Target{&packs.midiPack, 2, "MID"}
                          : kind == 4 ? Target{&packs.voicePack, 3, "ogg"}
                          : kind == 5 ? Target{&packs.wmscPack, 2, "ogg"}
                                      : Target{&packs.dataPack, 1, ""};
    auto pack = std::make_unique<CPackFile>(folder[target.folder], name.c_str(), target.tag);
    if (!pack->IsUsable()) return false;
    CSoundEffectMgr* se = wnd_.GetSoundMgr();
    CDSoundMgr* ds = se ? se->GetDSoundMgr() : nullptr;
    // The channel manager is given its own pointer to the music pack, so it must be switched
    // before the next statement frees the old one. Without a sound manager only the window's
    // holder changes.
    if (kind == 5 && ds) ds->SetMusicPack(pack.get());
    *target.pack = std::move(pack);
    return true;
}

void CGameScriptHost::WithdrawMenuAndSave() {
    wnd_.ui.rightClickMenuAllowed = 0;
    wnd_.ui.saveAllowed = 0;
}

// The menu flag is saved before it is cleared, so that it can be put back when the wait ends. Do
// not call this again during the wait: the cleared 0 would be saved over the earlier value.
bool CGameScriptHost::BeginMusicFadeOutWait() {
    wnd_.ui.savedRightClickMenu = wnd_.ui.rightClickMenuAllowed;
    wnd_.ui.rightClickMenuAllowed = 0;
    wnd_.musicFade.fadeOutWait = 1;
    return true;
}

void CGameScriptHost::StartKeepAliveSound() { wnd_.StartKeepAliveSound(); }

uint8_t CGameScriptHost::PlayMovie(CMoviePlayer& movie) { return movie.Play(&wnd_, 0); }

void CGameScriptHost::SetClickArea(int index, const ClickArea& area) {
    // The mask keeps an index inside the table, but it wraps like a modulo only while
    // kClickAreaCount is a power of two. With a count of 64, for example, index 65 would reach
    // entry 1.
    ClickArea& target = wnd_.areas.clickAreas[index & (kClickAreaCount - 1)];
    // The highlight is the window's own and stays.
    const uint8_t highlighted = target.highlighted;
    target = area;
    target.highlighted = highlighted;
}

void CGameScriptHost::SetAreaNav(int index, const AreaNavEntry& nav) {
    AreaNavEntry& entry = wnd_.areas.areaNav[index & (kClickAreaCount - 1)];
    entry = nav;
    // Set after the copy, because the copy brings the caller's own valid value with it.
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
    return wnd_.areas.areaHoverMode != 0;
}

bool CGameScriptHost::LoadHitMap(const char* name, int32_t x, int32_t y) {
    return wnd_.LoadHitMap(name, x, y);
}
void CGameScriptHost::ClearHitMap() { wnd_.ClearHitMap(); }
void CGameScriptHost::PaintHitMap(const int32_t values[9]) { wnd_.PaintHitMap(values); }

// Pairs with EndChildProgram, which must get the same fullScreen value: modalUi is set here for
// full screen, and only the full-screen branch there clears it. Otherwise the main window is
// hidden instead, to be shown again at the end.
void CGameScriptHost::BeginChildProgram(bool fullScreen) {
    // The game's sounds hold still while the child runs, every loaded sound kept.
    if (CDSoundMgr* channels = SoundChannels()) {
        if (plat::AudioDevice* device = channels->GetDevice()) device->SetPaused(true);
    }
    // The mixer lines are our own output's, so the child cannot change them and
    // there is nothing to remember here.
    if (fullScreen) {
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
        wnd_.ui.modalUi = 0;
        wnd_.SetDisplayMode(1, 1);
    } else {
        wnd_.SetDisplayMode(0, 1);
    }
    wnd_.ShowWindow(plat::SW_SHOW);
    // No button of ours is held after the child: no capture is left behind.
    plat::Window::ReleaseCapture();
    wnd_.SetFocus();
    wnd_.BringWindowToTop();
}

void CGameScriptHost::ReactivateMainWindow() { wnd_.SetFocus(); }

// ---- the interpreter's side of the text --------------------------------------------

bool CVmMsgWndScript::IsSkipping(bool ignoreKey) const { return vm && vm->IsSkipping(ignoreKey); }
// The windows ask whether the already-read skip runs at all, not the strict form.
bool CVmMsgWndScript::IsReadSkipActive() const { return vm && vm->IsReadSkipActive(false); }
// As in the other calls of this class, an unbound interpreter is allowed for: questions answer
// false or 0 and orders do nothing, so the message windows need no test of their own.
bool CVmMsgWndScript::IsKeySkip() const { return vm && vm->IsKeySkip(); }
bool CVmMsgWndScript::IsShiftSkip() const { return vm && vm->IsShiftSkip(); }
bool CVmMsgWndScript::IsAutoMode() const { return vm && vm->IsAutoMode(); }
int CVmMsgWndScript::GetSkipModeBits() const { return vm ? vm->GetSkipModeBits() : 0; }
void CVmMsgWndScript::SetSkipModeBits(int bits) {
    if (vm) vm->SetSkipModeBits(bits);
}
// A click wait is recognised by the interpreter's current instruction, not by a separate flag, so
// the answer changes as soon as that instruction does.
bool CVmMsgWndScript::IsWaitingForClick() const { return vm && vm->GetCurrentOp() == CScriptVM::kWaitClick; }
void CVmMsgWndScript::EndOp() {
    if (vm) vm->EndOp();
}
void CVmMsgWndScript::SetGameInfoTitle(const char* text) {
    if (vm) vm->SetGameInfoTitle(text);
}
void CVmMsgWndScript::SetGameInfoExcerpt(const char* text) {
    if (vm) vm->SetGameInfoExcerpt(text);
}
int32_t CVmMsgWndScript::GetVariable(int32_t index) const { return vm ? vm->Variables().Get(index) : 0; }
int32_t CVmMsgWndScript::ResolveOperand(uint32_t valueWord) const {
    return vm ? vm->Variables().ResolveOperand(valueWord) : 0;
}
void CVmMsgWndScript::SetVariable(int32_t index, int32_t value) {
    if (vm) vm->Variables().Set(index, value);
}
void CVmMsgWndScript::SetRunEnabled(bool on) {
    if (vm) vm->SetRunEnabled(on);
}
bool CVmMsgWndScript::IsRead(int32_t k) const { return vm && vm->ReadFlags().TestBit(k); }
void CVmMsgWndScript::MarkRead(int32_t k) {
    if (vm) vm->ReadFlags().SetBit(k, 1);
}
void CVmMsgWndScript::StopVoice() {
    if (vm) vm->StopVoice(0);
}
bool CVmMsgWndScript::LoadVoice(const char* name) { return vm && vm->LoadVoice(name); }
void CVmMsgWndScript::PlayVoice() {
    if (vm) vm->PlayVoice(true);
}

namespace {

// ---- every screen ---------------------------------------------------------------------

// Without a main window the screens find no pictures, packs or sound and draw nothing.
class CGameWndScreenHost final : public CSysScreenHost {
public:
    // The snapshot is reached through the screen manager, so a missing main window and a window
    // without a manager both give null.
    CSurface* GetSnapshotSurface() override {
        CSysScreenMgr* mgr = g_pGameWnd ? g_pGameWnd->GetScreenMgr() : nullptr;
        return mgr ? mgr->GetSnapshot() : nullptr;
    }
    CSurface* GetThumbnailSurface() override {
        CSysScreenMgr* mgr = g_pGameWnd ? g_pGameWnd->GetScreenMgr() : nullptr;
        return mgr ? mgr->GetThumbnails() : nullptr;
    }
    CVramManager* GetVram() override { return g_pGameWnd ? g_pGameWnd->GetVram() : nullptr; }
    CGfxPackFile* GetGfxPack() override { return g_pGameWnd ? g_pGameWnd->packs.gfxPack.get() : nullptr; }
    CPackFile* GetSePack() override { return g_pGameWnd ? g_pGameWnd->packs.sePack.get() : nullptr; }
    CPackFile* GetVoicePack() override { return g_pGameWnd ? g_pGameWnd->packs.voicePack.get() : nullptr; }
    CSoundEffectMgr* GetSoundMgr() override { return g_pGameWnd ? g_pGameWnd->GetSoundMgr() : nullptr; }
    CMixerVolume* GetMixer() override { return g_pGameWnd ? g_pGameWnd->GetMixer() : nullptr; }

    void Repaint(const plat::RECT& rect) override {
        if (g_pGameWnd) g_pGameWnd->InvalidateAndUpdate(&rect, 0);
    }
    // All three values are written in every case, as 0 without a window, so the caller may pass
    // uninitialised bytes. The pointers themselves must not be null.
    void ReadHeldButtons(uint8_t* left, uint8_t* right, uint8_t* middle) override {
        *left = g_pGameWnd ? g_pGameWnd->mouse.leftHeld : 0;
        *right = g_pGameWnd ? g_pGameWnd->mouse.rightHeld : 0;
        *middle = g_pGameWnd ? g_pGameWnd->mouse.middleHeld : 0;
    }
    uint8_t GetMenuAllowed() override { return g_pGameWnd ? g_pGameWnd->ui.rightClickMenuAllowed : 0; }
    void SetMenuAllowed(uint8_t allowed) override {
        if (g_pGameWnd) g_pGameWnd->ui.rightClickMenuAllowed = allowed;
    }
    int GetMessageWindowState() override { return g_pGameWnd ? g_pGameWnd->GetMessageWindowState() : 0; }
    // Turns a slot back into a number: slot 12 gives 12 - 14 = -2, the plain arrow that is also
    // the answer without a cursor set. Before anything is shown the slot is -1 and the result -15,
    // which Select ignores if it is handed back.
    int GetCursorShape() override {
        CCursorSet* cursors = g_pGameWnd ? g_pGameWnd->GetCursors() : nullptr;
        return cursors ? cursors->GetShownSlot() + CCursorSet::kFirstNumber : kArrowCursor;
    }
    // Goes through Select, so a screen that sets a shape also changes the default cursor and drops
    // any override a message window had placed.
    void SetCursorShape(int number) override {
        if (CCursorSet* cursors = g_pGameWnd ? g_pGameWnd->GetCursors() : nullptr) cursors->Select(number);
    }
    int GetEffectSpeed() override { return theSystemData.block.effectSpeed; }
    // The main window sets the channel manager's effect mute from the player's
    // sound-effect switch, so the switch tells whether effects are muted.
    bool AreEffectsMuted() override { return theApp.seOn == 0; }
    // FadeBlit's crossfade into the screens' picture runs frame by frame in the
    // VRAM manager; without that picture (or with the display off) the screen
    // draws the picture at once itself.
    bool Crossfade(CSurface* surface, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t dx, int32_t dy,
                   uint32_t durationMs) override {
        CVramManager* vram = GetVram();
        if (!surface || !vram || !vram->displayOn || !vram->GetSnapshotSurface()) return false;
        // Clamped before the cast, so a time above INT32_MAX becomes the longest one and not a
        // negative one.
        const int32_t duration = int32_t(std::min<uint32_t>(durationMs, INT32_MAX));
        vram->CrossfadeRect(surface, sx, sy, w, h, dx, dy, duration);
        return true;
    }
    void ShowWindowMessage(const char* textCp932) override {
        if (g_pGameWnd)
            g_pGameWnd->MessageBoxTitled(textCp932, plat::MB_OK);
        else
            ShowAppMessage(textCp932);
    }
    void ShowAppMessage(const char* textCp932) override {
        plat::MessageBox(textCp932, theApp.title, plat::MB_OK);
    }
    GameAppSettings& Settings() override { return theApp; }

private:
    static constexpr int kArrowCursor = -2;
};

// ---- every message window --------------------------------------------------------------

// What every screen needs comes from the screens' host; no interpreter, nothing to
// send to and nothing to capture without a main window.
class CGameWndMsgHost final : public CMsgWndHost {
public:
    CSurface* GetSnapshotSurface() override { return Base().GetSnapshotSurface(); }
    CSurface* GetThumbnailSurface() override { return Base().GetThumbnailSurface(); }
    CVramManager* GetVram() override { return Base().GetVram(); }
    CGfxPackFile* GetGfxPack() override { return Base().GetGfxPack(); }
    CPackFile* GetSePack() override { return Base().GetSePack(); }
    CPackFile* GetVoicePack() override { return Base().GetVoicePack(); }
    CSoundEffectMgr* GetSoundMgr() override { return Base().GetSoundMgr(); }
    CMixerVolume* GetMixer() override { return Base().GetMixer(); }
    void Repaint(const plat::RECT& rect) override { Base().Repaint(rect); }
    void ReadHeldButtons(uint8_t* left, uint8_t* right, uint8_t* middle) override {
        Base().ReadHeldButtons(left, right, middle);
    }
    uint8_t GetMenuAllowed() override { return Base().GetMenuAllowed(); }
    void SetMenuAllowed(uint8_t allowed) override { Base().SetMenuAllowed(allowed); }
    int GetMessageWindowState() override { return Base().GetMessageWindowState(); }
    int GetCursorShape() override { return Base().GetCursorShape(); }
    void SetCursorShape(int number) override { Base().SetCursorShape(number); }
    int GetEffectSpeed() override { return Base().GetEffectSpeed(); }
    bool AreEffectsMuted() override { return Base().AreEffectsMuted(); }
    bool Crossfade(CSurface* surface, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t dx, int32_t dy,
                   uint32_t durationMs) override {
        return Base().Crossfade(surface, sx, sy, w, h, dx, dy, durationMs);
    }
    void ShowWindowMessage(const char* textCp932) override { Base().ShowWindowMessage(textCp932); }
    void ShowAppMessage(const char* textCp932) override { Base().ShowAppMessage(textCp932); }
    GameAppSettings& Settings() override { return Base().Settings(); }

    // The same object is returned each time and rebound in place. Its binding is only as fresh as
    // the latest call, so callers should ask again rather than keep the reference across a change
    // of main window.
    CMsgWndScript& Script() override {
        // The interpreter comes and goes with the main window: looked up on each use.
        script.Bind(g_pGameWnd ? g_pGameWnd->GetVm() : nullptr);
        return script;
    }
    CSystemDataFile& SystemData() override { return theSystemData; }
    uint32_t GetGameClock() override { return theApp.GameClock(); }
    plat::POINT GetCursorClientPos() override {
        plat::POINT point{};
        plat::GetCursorPos(&point);
        plat::ScreenToClient(&point);
        return point;
    }
    // Sent, not posted: the window has handled the command by the time this returns, unlike the
    // keys that PostKey queues.
    void SendCommand(uint32_t id) override {
        if (g_pGameWnd) g_pGameWnd->SendMessage(plat::WM_COMMAND, id, 0);
    }
    void OpenMenuScreen() override {
        if (g_pGameWnd) g_pGameWnd->OpenMenuScreen();
    }
    void CaptureMouse() override {
        if (g_pGameWnd) g_pGameWnd->SetCapture();
    }
    void ReleaseMouse() override { plat::Window::ReleaseCapture(); }

private:
    static CSysScreenHost& Base() { return MainWindowScreenHost(); }
    CVmMsgWndScript script;
};

// ---- the typing engine -------------------------------------------------------------------

class CGameWndTextHost final : public CMsgWndTextHost {
public:
    bool IsScreenActive() override { return g_pGameWnd != nullptr && g_pGameWnd->IsScreenActive(); }
    // As in the Win32 calls of these names, the high bit means held, which makes the returned
    // value negative.
    bool IsCtrlDown() override { return plat::GetKeyState(plat::VK_CONTROL) < 0; }
    bool IsLeftButtonDown() override { return plat::GetAsyncKeyState(plat::VK_LBUTTON) < 0; }

    void SetCursorOverride(int number) override {
        if (CCursorSet* c = Cursors()) c->SetOverride(number);
    }
    void RestoreCursor() override {
        if (CCursorSet* c = Cursors()) c->Restore();
    }
    void ShowDefaultCursor() override {
        if (CCursorSet* c = Cursors()) c->ShowDefault();
    }

    // A missing window, sound manager or channel manager counts as silence, so a wait for the end
    // of a sound is not held up when there is no sound at all.
    bool IsWaitSoundPlaying() override {
        CDSoundMgr* ds = DSound();
        return ds != nullptr && ds->IsWaitSoundPlaying();
    }
    bool IsVoicePlaying() override {
        CDSoundMgr* ds = DSound();
        return ds != nullptr && ds->IsPlaying(sound_channel::kVoice);
    }

    bool IsKeyboardClick() override { return g_pGameWnd != nullptr && g_pGameWnd->mouse.keyClick != 0; }
    void ClickAdvance() override {
        if (g_pGameWnd) g_pGameWnd->ClickAdvance();
    }

    CGadAnimPlayer* GetAnimPlayer() override {
        CVramManager* vram = g_pGameWnd ? g_pGameWnd->GetVram() : nullptr;
        return vram ? &vram->AnimPlayer() : nullptr;
    }

private:
    static CCursorSet* Cursors() { return g_pGameWnd ? g_pGameWnd->GetCursors() : nullptr; }
    static CDSoundMgr* DSound() {
        CSoundEffectMgr* se = g_pGameWnd ? g_pGameWnd->GetSoundMgr() : nullptr;
        return se ? se->GetDSoundMgr() : nullptr;
    }
};

// ---- the screen manager -------------------------------------------------------------------

class CGameWndScreenMgrHost final : public CSysScreenMgrHost {
public:
    CSysScreenHost& ScreenHost() override { return MainWindowScreenHost(); }
    CSurface* CaptureScreen() override {
        CVramManager* vram = g_pGameWnd ? g_pGameWnd->GetVram() : nullptr;
        return vram ? vram->CaptureScreen() : nullptr;
    }
    plat::POINT CursorClientPos() override {
        plat::POINT point{};
        plat::GetCursorPos(&point);
        plat::ScreenToClient(&point);
        return point;
    }
    // Queued rather than sent, so the key is handled later by the message loop and not from within
    // the screen manager's own call. The last argument is 0, so no repeat count or scan code comes
    // with it.
    void PostKey(bool down, uint32_t vk) override {
        if (g_pGameWnd) g_pGameWnd->PostMessage(down ? plat::WM_KEYDOWN : plat::WM_KEYUP, vk, 0);
    }
    void ClickAdvance() override {
        if (g_pGameWnd) g_pGameWnd->ClickAdvance();
    }
    bool LoadAllThumbnails() override { return g_pGameWnd != nullptr && g_pGameWnd->LoadAllThumbnails(); }
    // Gives input back to the game once the screens are done. The interpreter's click inputs are
    // cleared first, so a click meant for a screen does not count for the script. The window and
    // the message windows then learn where the mouse is, and the repaint comes last, after the
    // message windows have been activated.
    void ScreensDrained(plat::POINT point) override {
        if (!g_pGameWnd) return;
        if (CScriptVM* vm = g_pGameWnd->GetVm()) vm->ClearClickInputs();
        // The point is packed as Win32 does it, y in the high word and x in the low. The masks
        // keep a negative x from spilling into y: x = -1 and y = 2 give 0x2FFFF.
        g_pGameWnd->PostMessage(
            plat::WM_MOUSEMOVE, 0,
            plat::LPARAM((uint32_t(point.y) & 0xFFFF) << 16 | (uint32_t(point.x) & 0xFFFF)));
        g_pGameWnd->ActivateMessageWindows(point);
        g_pGameWnd->InvalidateAndUpdate(nullptr, 0);
    }
    CDSoundMgr* Channels() override {
        CSoundEffectMgr* se = g_pGameWnd ? g_pGameWnd->GetSoundMgr() : nullptr;
        return se ? se->GetDSoundMgr() : nullptr;
    }
    // Blocks the calling thread for a fixed 300 ms, whatever the length of the sound. Without a
    // channel manager there is nothing to hear and it returns at once.
    void WaitForClickSound() override {
        if (Channels()) plat::SleepMs(kClickSoundMs);
    }
    void WithdrawQuickSaveLoad() override {
        if (g_pGameWnd) g_pGameWnd->ui.loadAllowed = g_pGameWnd->ui.saveAllowed = 0;
    }

private:
    static constexpr uint32_t kClickSoundMs = 300;
};

}  // namespace

// Built on the first call and kept until the program exits, so the reference may be stored. The
// host keeps no window pointer of its own, which lets one instance serve whichever main window
// exists.
CSysScreenMgrHost& MainWindowScreenMgrHost() {
    static CGameWndScreenMgrHost host;
    return host;
}

CSysScreenHost& MainWindowScreenHost() {
    static CGameWndScreenHost host;
    return host;
}

CMsgWndHost& MainWindowMsgWndHost() {
    static CGameWndMsgHost host;
    return host;
}

CMsgWndTextHost& MainWindowTextHost() {
    static CGameWndTextHost host;
    return host;
}

namespace {

class CGameWndSoundListener final : public CSoundChannelListener {
public:
    void OnChannelFreed(int channel) override {
        if (g_pGameWnd && g_pGameWnd->GetVm()) g_pGameWnd->GetVm()->SetChannelState(channel, 0);
    }

    // Answers true once per request: the flag is cleared as it is taken, so the next call gives
    // false until it is set to 1 again. While a sheet is open the flag is refused but stays set,
    // so the delay can still be taken after the sheet closes; evenWhileSheetOpen passes over that
    // test.
    bool TakeResumeVolumeDelay(bool evenWhileSheetOpen) override {
        if (!g_pGameWnd || g_pGameWnd->activation.resumeVolumeDelay != 1) return false;
        if (!evenWhileSheetOpen && g_pGameWnd->ui.sheetOpen != 0) return false;
        g_pGameWnd->activation.resumeVolumeDelay = 0;
        return true;
    }
};

}  // namespace

CSoundChannelListener& MainWindowSoundListener() {
    static CGameWndSoundListener listener;
    return listener;
}

// The set receives the addresses of function statics, which stay good after this call. When the
// allocation fails the result is an empty pointer, so the caller must test it.
std::unique_ptr<CMsgWndOverlay> MakeMainWindowMsgWnds() {
    // The windows answer to the main window through its hosts. Without memory for
    // them the game runs on without message windows.
    return std::unique_ptr<CMsgWndOverlay>(new (std::nothrow)
                                               CMsgWndSet(&MainWindowMsgWndHost(), &MainWindowTextHost()));
}

// ---- the system settings sheet ----------------------------------------------------

int CGameSystemSheetHost::GetBgmSourceType() const {
    return wnd_.GetVm() ? wnd_.GetVm()->GetBgmSourceType() : 0;
}
bool CGameSystemSheetHost::IsBgmPlaying() const { return wnd_.GetVm() && wnd_.GetVm()->IsBgmPlaying(); }
bool CGameSystemSheetHost::IsBgmLooping() const { return wnd_.GetVm() && wnd_.GetVm()->IsBgmLooping(); }
std::string CGameSystemSheetHost::GetMusicName() const {
    return wnd_.GetVm() ? wnd_.GetVm()->GetMusicName() : std::string();
}

void CGameSystemSheetHost::SetChannelState(int channel, int state) {
    if (wnd_.GetVm()) wnd_.GetVm()->SetChannelState(channel, state);
}

void CGameSystemSheetHost::ApplyMessageSpeed() {
    // The first message window types at the new speed, as the script's PF sets it.
    CVramManager* vram = wnd_.GetVram();
    // Nothing is applied while the script has the text speed off or window 0 does not exist; the
    // setting itself stays in theApp. The delay is a quarter of the setting: the default 64 gives
    // 16, and 0 to 3 all give 0.
    if (wnd_.GetVm() && wnd_.GetVm()->IsTextSpeedOn() && vram && vram->WndExists(0))
        vram->WndSetTextDelay(0, theApp.messageSpeed / 4);
}

void CGameSystemSheetHost::ShowMessage(const std::string& textCp932) {
    wnd_.MessageBoxTitled(textCp932.c_str(), plat::MB_OK);
}
