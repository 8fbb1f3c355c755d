// What the interpreter asks of the game around it: the settings and the save file,
// the scenario archive, message boxes, the screens, the message and command
// windows, the sound manager, CD, mixer and movie player, the VRAM, the cursors,
// the main window's menu permission, held buttons and clickable areas, and the
// steps around a child program. The interpreter receives one host when it is made;
// the game's host works over the main window (game/GameHosts.h).
//
// CNullScriptHost answers as the game does with no main window at all: there are
// no screens to wait for, message boxes go to the platform's own box, the
// subsystem getters answer null and the window's fields are left alone. Tests and
// tools run the interpreter with it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "io/GameAppSettings.h"
#include "io/SystemDataFile.h"
#include "platform/Types.h"
#include "script/ClickArea.h"

class ScenarioSource;
class CVramManager;
class CSoundEffectMgr;
class CDSoundMgr;
class CCDAudio;
class CMixerVolume;
class CMoviePlayer;
class CPackFile;
class CSysScreenMgr;
class CCmdWnd;
class CCmdTextWnd;
struct GrpOutRequest;

// The packed data kinds the sound instructions read from.
enum class ScriptSoundPack { kMusic, kEffects, kVoice };

class CScriptHost {
public:
    virtual ~CScriptHost() = default;

    // ---- settings and save file ----
    virtual GameAppSettings& Settings() = 0;
    virtual CSystemDataFile& SaveFile() = 0;

    // ---- scenarios and messages ----
    // The "ISF" data kind in folder setting 0 of the settings; null when it cannot
    // be used (a message has said why).
    virtual std::unique_ptr<ScenarioSource> OpenScenarioArchive();
    // The scenario archive or folder of another name in the scenario folder; null
    // (and no message) when it cannot be used.
    std::unique_ptr<ScenarioSource> OpenScenarioArchiveNamed(const std::string& name);
    // Replaces the archive of a data kind of CNF (1 pictures, 2 sound effects, 3
    // MIDI, 4 voices, 5 wave music, 6 and up other data) by the one of the name;
    // false, with the old one kept, when the new one cannot be used.
    virtual bool ReplaceDataArchive(int kind, const std::string& name) = 0;
    // A message box captioned with the window title (CP932 text).
    virtual void ShowMessage(const std::string& cp932Text, unsigned style) = 0;
    // The application's own message box, captioned with the game's title.
    virtual void ShowAppMessage(const std::string& cp932Text, unsigned style);

    // ---- screens ----
    virtual bool AnyScreenOpen() = 0;
    // The screens learn that a game was started or loaded.
    virtual void NotifyScreensGameLoaded() {}
    virtual CSysScreenMgr* Screens() = 0;

    // ---- the lower layers' objects; null when the game has none ----
    virtual CVramManager* Vram() = 0;
    virtual CSoundEffectMgr* SoundMgr() = 0;
    virtual CCDAudio* Cd() = 0;
    virtual CMixerVolume* Mixer() = 0;
    virtual CMoviePlayer* Movie() = 0;
    virtual CPackFile* SoundPack(ScriptSoundPack which) = 0;
    // The command window and text command windows 0..4.
    virtual CCmdWnd* CommandWindow() = 0;
    virtual CCmdTextWnd* TextCommandWindow(int index) = 0;
    // The sound manager's channel manager, or null.
    CDSoundMgr* SoundChannels();

    // ---- cursors ----
    virtual void LoadCursorFile(int slot, const char* file) = 0;
    virtual void SelectCursor(int number) = 0;
    virtual void SetCursorOverride(int number) = 0;
    virtual void ShowCursor(int number) = 0;
    virtual void RestoreCursor() = 0;
    // The cursor slot shown now; 0 without cursors.
    virtual int ShownCursorSlot() = 0;
    // Keeps the cursor clip (null: none) so a change of display mode can put it back.
    virtual void StoreCursorClip(const plat::RECT* screenRect) = 0;

    // ---- the main window ----
    // The window exists and is not closing.
    virtual bool IsWindowOpen() = 0;
    // One update of the window's per-pass work (fades, sounds) while the script waits.
    virtual void UpdateWindow(uint32_t now) = 0;
    virtual void RepaintScreen() = 0;
    virtual bool MessageWindowsHidden() = 0;
    virtual bool LeftButtonHeld() = 0;
    // A click wait ended: the right-click menu and saving wait for the script's leave.
    virtual void WithdrawMenuAndSave() = 0;
    // GO with music: the window holds the right-click menu back and ends the
    // instruction when the music has stopped. False when there is no window to wait.
    virtual bool BeginMusicFadeOutWait() = 0;
    virtual void StartKeepAliveSound() = 0;
    // Starts the opened movie in the window; non-zero when it plays.
    virtual uint8_t PlayMovie(CMoviePlayer& movie) = 0;

    // ---- clickable areas and hit map ----
    virtual void SetClickArea(int index, const ClickArea& area) = 0;
    virtual void SetAreaNav(int index, const AreaNavEntry& nav) = 0;
    virtual void SetNavDefault(int32_t value) = 0;
    virtual void StartAreaClickWait() = 0;
    virtual void StopAreaClickWait() = 0;
    virtual void PollAreaInput(int32_t areaVariable, int32_t stateVariable, int32_t count, bool cancelAllowed,
                               bool useRecorded) = 0;
    // True while the started hover runs (the window then ends the instruction).
    virtual bool StartAreaHover(int32_t areaVariable, int32_t stateVariable, int32_t count, bool rightAnswers,
                                bool useRecorded) = 0;
    // False when the hit map could not be loaded.
    virtual bool LoadHitMap(const char* name, int32_t x, int32_t y) = 0;
    virtual void ClearHitMap() = 0;
    virtual void PaintHitMap(const int32_t values[9]) = 0;

    // ---- child programs ----
    // Around a child program: the window steps aside (hidden, or modal in full
    // screen) and comes back afterwards with its display mode restored; the sound
    // device holds still with every loaded sound kept.
    virtual void BeginChildProgram(bool fullScreen) = 0;
    virtual void EndChildProgram(bool fullScreen) = 0;
    // Dispatches the queued window events while the script waits for a child; a
    // close or quit is held until the child has ended.
    virtual void PumpEvents();
    // After a URL was handed to the desktop, the main window becomes active again.
    virtual void ReactivateMainWindow() = 0;

    // The main window's permissions the script grants and withdraws: the
    // right-click menu, quick save (and with it, optionally, quick load), and the
    // backlog.
    virtual void SetRightClickMenuAllowed(bool on) = 0;
    virtual void SetQuickSaveAllowed(bool save, bool alsoLoad) = 0;
    virtual bool IsBacklogAllowed() = 0;
    virtual void SetBacklogAllowed(bool on) = 0;

    // ---- screenshots ----
    // GRPOUT: the request (kept by the interpreter until the next GRPOUT) goes to
    // the main window, which shows the screen-save dialog for it.
    virtual void RequestScreenSave(const GrpOutRequest* request) {}
};

// The host of an interpreter with no main window. Made without arguments it keeps
// settings and a (closed) save file of its own; tests and tools may hand in the
// ones to use instead.
class CNullScriptHost : public CScriptHost {
public:
    CNullScriptHost();
    CNullScriptHost(GameAppSettings& settings, CSystemDataFile& saveFile);
    ~CNullScriptHost() override;

    GameAppSettings& Settings() override { return settings_; }
    CSystemDataFile& SaveFile() override { return saveFile_; }
    void ShowMessage(const std::string& cp932Text, unsigned style) override;
    bool AnyScreenOpen() override;
    CSysScreenMgr* Screens() override { return screens_; }
    CVramManager* Vram() override { return vram_; }
    CSoundEffectMgr* SoundMgr() override { return nullptr; }
    CCDAudio* Cd() override { return nullptr; }
    CMixerVolume* Mixer() override { return nullptr; }
    CMoviePlayer* Movie() override { return nullptr; }
    CPackFile* SoundPack(ScriptSoundPack) override { return nullptr; }
    CCmdWnd* CommandWindow() override { return nullptr; }
    CCmdTextWnd* TextCommandWindow(int) override { return nullptr; }
    void LoadCursorFile(int, const char*) override {}
    void SelectCursor(int) override {}
    void SetCursorOverride(int) override {}
    void ShowCursor(int) override {}
    void RestoreCursor() override {}
    int ShownCursorSlot() override { return 0; }
    void StoreCursorClip(const plat::RECT*) override {}
    bool IsWindowOpen() override { return false; }
    void UpdateWindow(uint32_t) override {}
    void RepaintScreen() override {}
    bool MessageWindowsHidden() override { return false; }
    bool LeftButtonHeld() override { return false; }
    void WithdrawMenuAndSave() override {}
    bool BeginMusicFadeOutWait() override { return false; }
    void StartKeepAliveSound() override {}
    uint8_t PlayMovie(CMoviePlayer&) override { return 0; }
    void SetClickArea(int, const ClickArea&) override {}
    void SetAreaNav(int, const AreaNavEntry&) override {}
    void SetNavDefault(int32_t) override {}
    void StartAreaClickWait() override {}
    void StopAreaClickWait() override {}
    void PollAreaInput(int32_t, int32_t, int32_t, bool, bool) override {}
    bool StartAreaHover(int32_t, int32_t, int32_t, bool, bool) override { return false; }
    bool LoadHitMap(const char*, int32_t, int32_t) override { return true; }
    void ClearHitMap() override {}
    void PaintHitMap(const int32_t[9]) override {}
    void BeginChildProgram(bool) override {}
    void EndChildProgram(bool) override {}
    void ReactivateMainWindow() override {}
    void SetRightClickMenuAllowed(bool on) override { menuAllowed = on; }
    void SetQuickSaveAllowed(bool save, bool alsoLoad) override {
        saveAllowed = save;
        if (alsoLoad) loadAllowed = true;
    }
    bool IsBacklogAllowed() override { return backlogAllowed; }
    bool ReplaceDataArchive(int, const std::string&) override { return false; }
    void SetBacklogAllowed(bool on) override { backlogAllowed = on; }
    void RequestScreenSave(const GrpOutRequest* request) override { screenSaveRequest = request; }

    // The permissions as a main window would hold them (quick load starts granted).
    bool menuAllowed = false, saveAllowed = false, loadAllowed = true, backlogAllowed = false;
    // The last screenshot request of GRPOUT.
    const GrpOutRequest* screenSaveRequest = nullptr;

    // A VRAM for the graphics and message-window instructions (null: none), so a
    // test or tool can watch what they draw without a window.
    void SetVram(CVramManager* vram) { vram_ = vram; }
    // Screens for the screen opcodes (null: none), so a test can answer them.
    void SetScreens(CSysScreenMgr* screens) { screens_ = screens; }

private:
    std::unique_ptr<GameAppSettings> ownSettings_;
    std::unique_ptr<CSystemDataFile> ownSaveFile_;
    GameAppSettings& settings_;
    CSystemDataFile& saveFile_;
    CVramManager* vram_ = nullptr;
    CSysScreenMgr* screens_ = nullptr;
};
