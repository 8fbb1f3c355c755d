// The one top-level game window and the owner of every subsystem object: the
// interpreter, the virtual VRAM, the packed-file readers, sound, CD, mixer, movie,
// cursors, popup menu and the screen manager. The hosts of the lower folders reach
// it through g_pGameWnd (game/GameHosts.h).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Types.h"
#include "platform/Window.h"
#include "platform/gfx/DC.h"
#include "script/ClickArea.h"
#include "textwnd/CmdWnd.h"

class CScriptVM;
class CSoundEffectMgr;
class CDSoundMgr;
class CVramManager;
class CMoviePlayer;
class CCDAudio;
class CMixerVolume;
class CPackFile;
class CGfxPackFile;
struct GrpOutRequest;
class CCursorSet;
class CPopupMenuHolder;
class CSysScreenMgr;
class CCmdWnd;
class CCmdTextWnd;
class CCmdLogWnd;
class CPropertySheetBase;
class CSurface;

// The main window's state in groups; the names inside are the game's own.
struct GameWndLifecycle {
    uint8_t created = 0;
    uint8_t destroying = 0;
    uint8_t closing = 0;
};

struct GameWndDisplay {
    uint8_t appliedDisplayMode = 255;  // 1 the 640x480 mode, 0 the desktop mode, 255 none yet
    uint32_t baseBarCount = 0;
    void* baseBarList = nullptr;  // never filled: our desktop has no tool bars to hide
};

// The command windows: what their opcodes set, painted over the picture while shown.
struct GameWndCommandWindows {
    std::unique_ptr<CCmdWnd> cmdWnd;
    std::array<std::unique_ptr<CCmdTextWnd>, kCmdTextWndCount> cmdTextWnd;
    std::unique_ptr<CCmdLogWnd> cmdLogWnd;
};

// The mouse buttons held and captured, the keyboard click that stands in for the
// left button, and the rectangle the script confined the cursor to (kept so a
// change of display mode can put it back).
struct GameWndMouse {
    uint8_t leftHeld = 0, rightHeld = 0, middleHeld = 0;
    uint8_t leftCaptured = 0, rightCaptured = 0, middleCaptured = 0;
    uint8_t keyClick = 0;
    std::unique_ptr<plat::RECT> clipRect;
};

// The clickable areas the script lays out and their input state.
struct GameWndAreaInput {
    ClickArea clickAreas[kClickAreaCount];
    AreaNavEntry areaNav[kClickAreaCount];
    uint8_t areaCount = 0;
    uint8_t areaWaitActive = 0;
    uint8_t areaHoverMode = 0;
    int32_t resultVarArea = 0, resultVarState = 0;
    uint8_t clicked = 0, clickByKey = 0, cancelled = 0;
    plat::POINT clickPoint;
    int8_t currentArea = -1;
    int8_t defaultArea = 0;  // where the keys start when nothing is current
    uint8_t keyNavActive = 0;
    plat::POINT lastMousePoint;
    uint8_t escReleased = 0;
    std::unique_ptr<uint8_t[]> hitMap;  // 640x480 area numbers, allocated when first painted
};

// What the player may open now, and the modal bracket around message boxes and sheets.
struct GameWndUiState {
    uint8_t modalUi = 0;
    uint8_t rightClickMenuAllowed = 0;
    uint8_t savedRightClickMenu = 0;
    uint8_t sheetOpen = 0;
    CPropertySheetBase* propertySheet = nullptr;  // the sheet launcher owns its sheet
    uint8_t backlogAllowed = 0;
    uint8_t loadAllowed = 1;
    uint8_t saveAllowed = 0;
};

// The packed-file readers of the data kinds.
struct GameWndPacks {
    std::unique_ptr<CPackFile> dataPack;
    std::unique_ptr<CPackFile> voicePack;
    std::unique_ptr<CPackFile> sePack;
    std::unique_ptr<CPackFile> midiPack;
    std::unique_ptr<CPackFile> wmscPack;
    std::unique_ptr<CGfxPackFile> gfxPack;
};

// Focus, minimise and restore bookkeeping.
struct GameWndActivation {
    uint8_t leaveFullScreenOnDeactivate = 1;
    uint8_t resumeVolumeDelay = 0;
    uint8_t appActive = 1;
    uint8_t reactivationPending = 1;
    uint8_t windowActive = 0;
    uint8_t wasMinimized = 0;
    uint8_t sizeSeen = 0;
    uint8_t mediaResumed = 0;
};

// The music fade-out the script waits for.
struct GameWndMusicFade {
    uint8_t fadeOutWait = 0;
};
// The custom messages of the main window.
inline constexpr uint32_t WM_USER_THREAD_PRIORITY = plat::WM_USER + 5;
inline constexpr uint32_t WM_USER_STOP_STREAM = plat::WM_USER + 65;
inline constexpr uint32_t WM_USER_CD_FADE_DONE = plat::WM_USER + 272;
inline constexpr uint32_t WM_USER_SCREENSHOT = plat::WM_USER + 402;
inline constexpr uint32_t WM_USER_MOVIE_EVENT = plat::WM_USER + 787;
// Posted by the mixing thread when a sound ended: it only wakes the loop's idle wait.
inline constexpr uint32_t WM_USER_SOUND_ENDED = plat::WM_USER + 788;
inline constexpr int kAcceleratorTable = 166;

class CGameWnd : public plat::Window {
public:
    CGameWnd();
    ~CGameWnd() override;

    // 1 on success, 0 on failure (start-up then ends).
    int Create();

    // The per-pass work of the game loop.
    void Tick(uint32_t ticks, uint32_t now);
    void Update(uint32_t now);
    // After a pass that ran no instruction: how many ms from `now` may go before the
    // next pass is needed by anything running (typing, effects, fades, timed waits,
    // animations, sound ends waited for); UINT32_MAX when only an event is awaited.
    // `tickClock` is the start of the running 17 ms animation tick.
    uint32_t IdleWakeDelay(uint32_t now, uint32_t tickClock) const;
    void ClickAdvance();
    int CaptureForClick();
    void ActivateMessageWindows(plat::POINT point);
    void EndScriptWait();
    // -1 ends the Ctrl skip, 0 toggles the message skip, 1 starts the Ctrl skip.
    void SetSkip(int mode);

    void SetDisplayMode(int fullScreen, int force);
    int ChangeDisplayMode(int toFullScreen, int force);
    // Our desktop has no task bar or tool bars for the game to hide: both do nothing.
    void ShowDesktopToolbars(int show, int alsoBaseBars) {}
    void SetBaseBarsVisible(int show) {}

    // Modal message boxes inside the modal bracket (rightClickMenuAllowed saved and
    // cleared, modalUi set). Texts are CP932.
    int MessageBoxTitled(const char* text, unsigned type);
    int MessageBoxEx(const char* text, const char* caption, unsigned type);

    void InvalidateAndUpdate(const plat::RECT* rect, int erase = 0);
    // "<data folder 0>DOZIREDI.SAV"; the length copied.
    size_t GetSaveFilePath(char* buffer, size_t size) const;
    // Bytes of one slot record for the interpreter's flag and variable counts (x 60 with all).
    int64_t GetSaveSlotSize(bool all) const;
    uint32_t GetSaveHeaderSize(bool fromFile) const;
    void PaintVram(const plat::RECT& rect, plat::DC* dc, int32_t dx, int32_t dy);
    uint8_t IsAppActive() const { return activation.appActive; }
    void ShowMessageWindows(int state);
    int GetMessageWindowState();
    CMixerVolume* GetMixer() const { return mixer.get(); }
    // (Re)loads the silent loop "MUON.WAV" into channel 41 and plays it; also after
    // the output rate changed.
    void StartKeepAliveSound();
    // A system screen is open (the screen manager decides).
    bool IsScreenActive() const;
    bool IsVisibleAndNotMinimized() const { return IsWindowVisible() && !IsIconic(); }
    // The quit confirmation is showing.
    bool IsQuitConfirmOpen() const { return quitConfirmOpen != 0; }

    bool PreTranslateMessage(plat::MSG& msg) override;
    // The accelerator table 166.
    static std::vector<plat::Accel> AcceleratorTable();

    // --- input and commands (begin) ---
    // Mouse, wheel and keys: a system screen takes them while one is open; else the
    // message windows, the clickable areas, the scroll view and the click of the
    // game loop, in that order (game/GameWndInput.cpp).
    void OnLButtonDown(uint32_t flags, plat::POINT pt) override;
    void OnLButtonUp(uint32_t flags, plat::POINT pt) override;
    void OnRButtonDown(uint32_t flags, plat::POINT pt) override;
    void OnRButtonUp(uint32_t flags, plat::POINT pt) override;
    void OnMButtonDown(uint32_t flags, plat::POINT pt) override;
    void OnMButtonUp(uint32_t flags, plat::POINT pt) override;
    void OnMouseMove(uint32_t flags, plat::POINT pt) override;
    bool OnMouseWheel(uint32_t flags, int16_t delta, plat::POINT pt) override;
    void OnKeyDown(uint32_t vk, uint32_t repeat, uint32_t flags) override;
    void OnKeyUp(uint32_t vk, uint32_t repeat, uint32_t flags) override;
    bool OnCommand(plat::WPARAM w, plat::LPARAM l) override;
    // Command 2002: hidden or absent message windows slide back, shown ones slide away.
    void OnToggleWindows();
    // The backlog screen, when the script allows it and there is a backlog.
    void TryOpenBacklog();
    // Input and commands are dropped while closing and once the script has ended.
    bool InputClosed() const;
    // The message windows are hidden (state 2).
    bool MessageWindowsHidden();

    // Clickable areas and hit map (game/GameWndAreas.cpp). The hit test takes the
    // first enabled area among the first areaCount whose rectangle holds the point
    // or whose number the hit map holds there.
    int HitTestArea(plat::POINT pt);
    bool IsAreaEnabled(int i) const;
    bool IsAreaEnabledInRange(int i) const;
    // -1 without a hit map or outside the picture.
    int HitMapAt(int32_t x, int32_t y) const;
    // Inverts the area's colour into the displayed slot: a second call restores it.
    void DrawAreaHighlight(int i);
    void ReportAreaResult(int32_t x, int32_t y, int button);
    // The hover wait's answer for an area already known (a key click on the current one).
    void ReportAreaChoice(int area, int button);
    void MoveAreaHighlightByKey(uint32_t vk);
    void UpdateAreaHover(plat::POINT pt);
    bool NavigateByTable(int* area, uint32_t key) const;
    int NavigateByGeometry(int cur, uint32_t key) const;
    void SetNavDefault(int32_t value);
    void StartAreaClickWait();
    void StopAreaClickWait();
    // Ends a running hover wait (taking its highlight away) and the click recording.
    void EndAreaInput();
    void PollAreaInput(int32_t varArea, int32_t varState, int32_t count, bool cancelAllowed,
                       bool useRecorded);
    void StartAreaHover(int32_t varArea, int32_t varState, int32_t count, bool rightAnswers,
                        bool useRecorded);
    bool LoadHitMap(const char* name, int32_t x, int32_t y);
    void ClearHitMap();
    void PaintHitMap(const int32_t values[9]);

    // Screen and dialog launchers, the quick save and load and the thumbnail strip
    // (game/GameWndLaunchers.cpp). An opener whose screen does not exist answers
    // false; the property sheets do not exist and show nothing.
    bool OpenOptionScreen();
    bool OpenSaveScreen();
    bool OpenLoadScreen();
    bool OpenMenuScreen();
    bool OpenBacklogScreenNow();
    bool OpenTitleScreen(int resultVariable);
    bool OpenConfirm(const char* text, void (*callback)(bool yes, CGameWnd* window), CGameWnd* context);
    bool IsScreenOpen(int id) const;
    bool IsLoadScreenDone() const;
    bool IsTitleRequested() const;
    bool NotifyScreensGameLoaded();
    // False while an open screen's picture covers the game picture.
    bool CanToggleWindows() const;
    CSurface* GetSnapshotSurface() const;
    CSurface* GetThumbnailSurface() const;
    uint16_t ReadJoystickState() const;
    void SetConfirmKind(int id, int kind);
    void SetScreenString(int id, int index, const char* text);
    void PlaySystemSound(const char* name, int optional, int volume);
    // Runs `body` with the right-click menu withdrawn and modalUi set; a Ctrl or
    // Shift skip whose key was released meanwhile ends afterwards.
    void RunModal(const std::function<void()>& body);
    bool AnyQuickSlotUsed() const;
    bool IsQuickConfirmOn() const;
    bool IsSaveAllowed() const { return ui.saveAllowed != 0; }
    bool IsLoadAllowed() const { return ui.loadAllowed != 0; }
    // Slot 50..59 to save into (the first empty one, else the oldest) or to load
    // (the newest); -1 when none.
    int PickQuickSlot(bool forSave) const;
    void QuickSave();
    // Loads the newest quick save; true only when a game was loaded.
    bool QuickLoad();
    // Cell `slot` of the thumbnail strip from the save file (black for an empty slot).
    bool LoadThumbnail(int slot);
    bool LoadAllThumbnails();
    void ReturnToTitle();
    void OpenSystemSheet(int page);
    void OpenDataSheet(int modes, int kind, int page);
    // WM_USER+402 from GRPOUT: the screen-save dialog for the request.
    plat::LRESULT OnScreenSave(const GrpOutRequest* request, uint32_t plane);
    // --- input and commands (end) ---

    // Owned objects; null until OnCreate made them.
    CScriptVM* GetVm() const { return vm.get(); }
    CVramManager* GetVram() const { return vram.get(); }
    CSoundEffectMgr* GetSoundMgr() const { return soundMgr.get(); }
    CCursorSet* GetCursors() const { return cursors.get(); }
    CSysScreenMgr* GetScreenMgr() const { return screenMgr.get(); }
    CMoviePlayer* GetMovie() const { return movie.get(); }
    CCDAudio* GetCd() const { return cd.get(); }

protected:
    int OnCreate() override;
    void OnDestroy() override;
    void OnPaint(const plat::RECT& rect) override;
    void OnMove(int x, int y) override;
    void OnSize(uint32_t type, int cx, int cy) override;
    void OnActivate(uint32_t state, bool minimized) override;
    void OnActivateApp(bool active) override;
    void OnClose() override;
    plat::LRESULT OnUser(uint32_t msg, plat::WPARAM w, plat::LPARAM l) override;
    plat::LRESULT OnMessage(uint32_t msg, plat::WPARAM w, plat::LPARAM l) override;

private:
    friend void QuitConfirmCallback(bool yes, CGameWnd* window);
    CDSoundMgr* DSound() const;
    int CheckSoundStatus(uint8_t result, uint32_t code);
    bool OpenDataKinds();
    void OpenSaveFile();

    void UpdateWaitCursor();
    void DeactivationStep();
    void ReactivationStep();
    void PauseStep();
    void ResumeStep();
    void ResumeMedia();
    void ApplyPlacement();
    void ReleaseCaptures();
    void SetThreadPriority(plat::WPARAM level);
    // The shown command windows over the picture.
    void PaintCommandWindows(plat::DC* dc);
    // Area helpers: the highest highlighted area, moving the drawn highlight, the
    // point a poll or hover reads, and the hit map made on first use.
    int HighlightedArea() const;
    void MoveDrawnHighlight(int to);
    plat::POINT AreaInputPoint(bool useRecorded) const;
    uint8_t* EnsureHitMap();
    bool StoreThumbnail(int slot, std::vector<uint8_t>& buffer);

    uint8_t quitConfirmOpen = 0;

    // The subsystems the window owns, reached through the getters above. The
    // destructor lets them go in a fixed order (see GameWnd.cpp).
    std::unique_ptr<CScriptVM> vm;
    std::unique_ptr<CSoundEffectMgr> soundMgr;
    std::unique_ptr<CVramManager> vram;
    std::unique_ptr<CMoviePlayer> movie;
    std::unique_ptr<CCDAudio> cd;
    std::unique_ptr<CMixerVolume> mixer;
    std::unique_ptr<CCursorSet> cursors;
    std::unique_ptr<CPopupMenuHolder> popupMenu;
    std::unique_ptr<CSysScreenMgr> screenMgr;

public:
    // The window's life: created (OnCreate ran), destroying (OnDestroy ran),
    // closing (input is dropped from here on).
    GameWndLifecycle lifecycle;
    GameWndDisplay display;
    GameWndCommandWindows commandWindows;
    GameWndMouse mouse;
    GameWndAreaInput areas;
    GameWndUiState ui;
    GameWndPacks packs;
    int hAccel = 0;  // accelerator table number, 0 until created
    GameWndActivation activation;
    GameWndMusicFade musicFade;
};

extern CGameWnd* g_pGameWnd;

// The answer to the quit question: yes closes the window, no keeps the answering
// click from also reaching the game.
void QuitConfirmCallback(bool yes, CGameWnd* window);
// The answers of the quick save and quick load confirmations.
void QuickSaveConfirmCallback(bool yes, CGameWnd* window);
void QuickLoadConfirmCallback(bool yes, CGameWnd* window);
