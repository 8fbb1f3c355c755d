// The interpreter's host in the game: answers the interpreter's questions from the
// main window, the application's settings and the save file.
#pragma once

#include "script/ScriptHost.h"

class CGameWnd;

// Keeps nothing but a reference to its window, so game state has to be reached through that window
// or through globals. Unlike the hosts in WindowHosts.cpp, which look the main window up on each
// call and cope with its absence, this one is tied to a single window from construction on.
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
    // Both variables are passed by value as numbers and nothing is returned, so the call itself
    // hands no result back to the caller.
    void PollAreaInput(int32_t areaVariable, int32_t stateVariable, int32_t count, bool cancelAllowed,
                       bool useRecorded) override;
    // The parameter types match PollAreaInput one for one, but the fourth means something else
    // here: whether the right button answers, not whether cancelling is allowed. The compiler
    // won't notice if the two flags are swapped.
    bool StartAreaHover(int32_t areaVariable, int32_t stateVariable, int32_t count, bool rightAnswers,
                        bool useRecorded) override;
    bool LoadHitMap(const char* name, int32_t x, int32_t y) override;
    void ClearHitMap() override;
    // An array parameter is really a pointer, so the 9 isn't checked: the caller must supply nine
    // readable values.
    void PaintHitMap(const int32_t values[9]) override;
    // The flag is passed again to EndChildProgram, and this class has no field to remember it
    // between the two calls.
    void BeginChildProgram(bool fullScreen) override;
    void EndChildProgram(bool fullScreen) override;
    void ReactivateMainWindow() override;
    void SetRightClickMenuAllowed(bool on) override;
    void SetQuickSaveAllowed(bool save, bool alsoLoad) override;
    bool IsBacklogAllowed() override;
    void SetBacklogAllowed(bool on) override;
    bool ReplaceDataArchive(int kind, const std::string& name) override;

private:
    // A reference member can't be reseated, so the host can't be assigned to and must not be used
    // once the window is destroyed.
    CGameWnd& wnd_;
};
