// Every host through which a lower folder reaches the running game, in one place:
// the interpreter's (CGameScriptHost), the screens' and the message windows'
// (over the main window g_pGameWnd), and the media folders' (the channel
// listener and the message-window set the VRAM manager draws). The main window
// wires them when it makes its managers (CGameWnd::OnCreate).
#pragma once

#include <cstdint>
#include <memory>

#include "dialogs/DataSheetHost.h"
#include "dialogs/SystemSheetHost.h"
#include "script/ScriptHost.h"
#include "textwnd/MsgWndScript.h"

class CGameWnd;

// The interpreter's host in the game: answers the interpreter's questions from the
// main window, the application's settings and the save file.
class CGameScriptHost final : public CScriptHost {
public:
    // The window outlives the host (it owns the interpreter that holds the host).
    explicit CGameScriptHost(CGameWnd& window) : wnd_(window) {}

    GameAppSettings& Settings() override;
    CSystemDataFile& SaveFile() override;
    void ShowMessage(const std::string& cp932Text, unsigned style) override;
    bool AnyScreenOpen() override;
    CSysScreenMgr* Screens() override;
    CVramManager* Vram() override;
    CSoundEffectMgr* SoundMgr() override;
    CCDAudio* Cd() override;
    CMixerVolume* Mixer() override;
    CMoviePlayer* Movie() override;
    CPackFile* SoundPack(ScriptSoundPack which) override;
    CCmdWnd* CommandWindow() override;
    CCmdTextWnd* TextCommandWindow(int index) override;
    void LoadCursorFile(int slot, const char* file) override;
    void SelectCursor(int number) override;
    void SetCursorOverride(int number) override;
    void ShowCursor(int number) override;
    void RestoreCursor() override;
    int ShownCursorSlot() override;
    void StoreCursorClip(const plat::RECT* screenRect) override;
    bool IsWindowOpen() override;
    void UpdateWindow(uint32_t now) override;
    void RepaintScreen() override;
    bool MessageWindowsHidden() override;
    bool LeftButtonHeld() override;
    void WithdrawMenuAndSave() override;
    bool BeginMusicFadeOutWait() override;
    void StartKeepAliveSound() override;
    uint8_t PlayMovie(CMoviePlayer& movie) override;
    void SetClickArea(int index, const ClickArea& area) override;
    void SetAreaNav(int index, const AreaNavEntry& nav) override;
    void SetNavDefault(int32_t value) override;
    void StartAreaClickWait() override;
    void StopAreaClickWait() override;
    void PollAreaInput(int32_t areaVariable, int32_t stateVariable, int32_t count, bool cancelAllowed,
                       bool useRecorded) override;
    bool StartAreaHover(int32_t areaVariable, int32_t stateVariable, int32_t count, bool rightAnswers,
                        bool useRecorded) override;
    bool LoadHitMap(const char* name, int32_t x, int32_t y) override;
    void ClearHitMap() override;
    void PaintHitMap(const int32_t values[9]) override;
    void BeginChildProgram(bool fullScreen) override;
    void EndChildProgram(bool fullScreen) override;
    void ReactivateMainWindow() override;
    void SetRightClickMenuAllowed(bool on) override;
    void SetQuickSaveAllowed(bool save, bool alsoLoad) override;
    bool IsBacklogAllowed() override;
    void SetBacklogAllowed(bool on) override;
    bool ReplaceDataArchive(int kind, const std::string& name) override;
    void RequestScreenSave(const GrpOutRequest* request) override;

private:
    CGameWnd& wnd_;
};

// The save/load sheet's host: the slots of the save file as the interpreter reads
// and writes them.
class CGameDataSheetHost final : public CDataSheetHost {
public:
    explicit CGameDataSheetHost(CGameWnd& window) : wnd_(window) {}
    bool ReadSlotSummary(int slot, SheetSlotSummary& out) override;
    bool ReadSlotPreview(int slot, std::vector<uint8_t>& pixels) override;
    bool SaveSlot(int slot) override;
    bool LoadSlot(int slot) override;
    void RefreshThumbnail(int slot) override;

private:
    CGameWnd& wnd_;
};

// The hosts through which the screens and the message windows reach the running
// game: one implementation of each over the main window (g_pGameWnd), the
// application's settings and the save file, and the message windows' view of an
// interpreter. Every answer reads the main window as it is now; without one
// (start-up, shutdown) it is "no", null or nothing.
class CScriptVM;
class CSysScreenHost;
class CSysScreenMgrHost;
class CMsgWndHost;
class CMsgWndTextHost;

// What the message windows ask of an interpreter, answered by `vm`; with a null
// interpreter every answer is "no", zero or nothing. Tests bind their own.
class CVmMsgWndScript final : public CMsgWndScript {
public:
    explicit CVmMsgWndScript(CScriptVM* vm = nullptr) : vm(vm) {}
    void Bind(CScriptVM* interpreter) { vm = interpreter; }

    bool IsSkipping(bool ignoreKey) const override;
    bool IsReadSkipActive() const override;
    bool IsKeySkip() const override;
    bool IsShiftSkip() const override;
    bool IsAutoMode() const override;
    int GetSkipModeBits() const override;
    void SetSkipModeBits(int bits) override;
    bool IsWaitingForClick() const override;
    void EndOp() override;
    void SetGameInfoTitle(const char* text) override;
    void SetGameInfoExcerpt(const char* text) override;
    int32_t GetVariable(int32_t index) const override;
    int32_t ResolveOperand(uint32_t valueWord) const override;
    void SetVariable(int32_t index, int32_t value) override;
    void SetRunEnabled(bool on) override;
    bool IsRead(int32_t k) const override;
    void MarkRead(int32_t k) override;
    void StopVoice() override;
    bool LoadVoice(const char* name) override;
    void PlayVoice() override;

private:
    CScriptVM* vm;
};

// The hosts of every screen, message window and typing engine of the running game.
CSysScreenHost& MainWindowScreenHost();
CSysScreenMgrHost& MainWindowScreenMgrHost();
CMsgWndHost& MainWindowMsgWndHost();
CMsgWndTextHost& MainWindowTextHost();

// The game's side of the media folders' hosts: what the channel manager reports
// upward, and the message windows the VRAM manager draws over the picture. The
// main window wires them when it makes its managers (CGameWnd::OnCreate).
class CMsgWndOverlay;
class CSoundChannelListener;

// Hears the channel manager for the main window g_pGameWnd as it is now: a freed
// channel clears the interpreter's record of it, and the voice and the music wait
// once after the game came back to the foreground. Without a main window (start-up,
// shutdown) it does nothing and no wait is due.
CSoundChannelListener& MainWindowSoundListener();

// The eight message windows of the game, answering to the main window.
std::unique_ptr<CMsgWndOverlay> MakeMainWindowMsgWnds();

// The system settings sheet's host over the main window: the interpreter's music
// and channel records, the message windows' text speed, the game's message box.
class CGameSystemSheetHost final : public CSystemSheetHost {
public:
    explicit CGameSystemSheetHost(CGameWnd& window) : wnd_(window) {}

    int GetBgmSourceType() const override;
    bool IsBgmPlaying() const override;
    bool IsBgmLooping() const override;
    std::string GetMusicName() const override;
    void SetChannelState(int channel, int state) override;
    void ApplyMessageSpeed() override;
    void ShowMessage(const std::string& textCp932) override;

private:
    CGameWnd& wnd_;
};
