/*
 * Runs the game's main window: it makes and owns the sound, picture, movie, archive, screen and
 * interpreter objects and turns platform events into calls on them. OnCreate builds them so that
 * each step finds what it needs, and the destructor releases them in a fixed order of its own.
 * While the game runs, Update moves media and effects forward and ends script waits whose sound or
 * fade is over, while IdleWakeDelay tells how long it can be before that is due again. Activation,
 * size and focus events share a few flags that decide when media pauses and resumes. Closing takes
 * two passes: the first asks the question, and a yes sets the closing flag and posts the close
 * message again.
 */
#include "game/GameWnd.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <new>

#include "game/CursorSet.h"
#include "game/GameApp.h"
#include "game/GameHosts.h"
#include "game/PopupMenuHolder.h"
#include "graphics/GfxPackFile.h"
#include "graphics/VramManager.h"
#include "io/FileUtil.h"
#include "io/PackFile.h"
#include "io/SystemDataFile.h"
#include "platform/Clock.h"
#include "platform/Input.h"
#include "platform/MessageBox.h"
#include "platform/Sjis.h"
#include "platform/gfx/Bitmap.h"
#include "res/AppText.h"
#include "screens/OptionsScreen.h"
#include "screens/SysScreenHost.h"
#include "screens/SysScreenMgr.h"
#include "script/GameFlags.h"
#include "script/ScriptVM.h"
#include "script/VarArray.h"
#include "sound/CDAudio.h"
#include "sound/DSoundMgr.h"
#include "sound/MixerControl.h"
#include "sound/MoviePlayer.h"
#include "sound/SoundChannels.h"
#include "sound/SoundEffectMgr.h"
#include "textwnd/CmdWnd.h"
#include "textwnd/MsgWndSet.h"

CGameWnd* g_pGameWnd = nullptr;

namespace {

// OnUser compares this with the interpreter's current instruction, so a finished movie ends the
// instruction only while that instruction is the movie one.
constexpr int kMovieOpcode = 0xF3;
// OnUser switches on the window's constant while the player has its own. If the two numbers
// drifted apart, movie notices would fall into the default branch and a script waiting for the
// movie's end would not be released there.
static_assert(WM_USER_MOVIE_EVENT == CMoviePlayer::kEventMessage);
constexpr plat::WPARAM kMciNotifySuccessful = 1;
constexpr plat::RECT kClientRect{0, 0, plat::kScreenWidth, plat::kScreenHeight};

// The top bit of the 16-bit key state means that the key is down at this moment; the mask drops
// the other bits.
bool KeyHeldNow(int vk) { return (plat::GetAsyncKeyState(vk) & 0x8000) != 0; }

}  // namespace

CGameWnd::CGameWnd() = default;

CGameWnd::~CGameWnd() {
    // The one place where the owned objects go, in this order: the interpreter
    // first (its handlers reach everything else); then the save file is written
    // back, now that nothing changes it; the VRAM manager and its message windows
    // before the graphics pack they draw from; the sound manager before the packs
    // its sounds came from; then the rest. The sheet launcher deletes its own sheet.
    vm.reset();
    theSystemData.Close();
    vram.reset();
    packs.gfxPack.reset();
    soundMgr.reset();
    for (std::unique_ptr<CPackFile>* pack :
         {&packs.midiPack, &packs.wmscPack, &packs.sePack, &packs.voicePack, &packs.dataPack})
        pack->reset();
    movie.reset();
    commandWindows.cmdLogWnd.reset();
    commandWindows.cmdWnd.reset();
    for (std::unique_ptr<CCmdTextWnd>& wnd : commandWindows.cmdTextWnd) wnd.reset();
    cursors.reset();
    cd.reset();
    mixer.reset();
    popupMenu.reset();
    areas.hitMap.reset();
    screenMgr.reset();
    mouse.clipRect.reset();
}

// Null until OnCreate has made the sound manager, and again once the destructor has released it,
// so callers test the result.
CDSoundMgr* CGameWnd::DSound() const { return soundMgr ? soundMgr->GetDSoundMgr() : nullptr; }

std::vector<plat::Accel> CGameWnd::AcceleratorTable() {
    using plat::FALT;
    using plat::FCONTROL;
    using plat::FVIRTKEY;
    // A digit's virtual-key code equals its ASCII code, which is why '2' works under FVIRTKEY
    // without a named constant. Entries are matched from the top, so their order matters when two
    // share a key and modifiers.
    return {
        {FVIRTKEY, uint16_t(plat::VK_F1), 32776},
        {uint8_t(FVIRTKEY | FALT), uint16_t(plat::VK_RETURN), 32804},
        {FVIRTKEY, uint16_t(plat::VK_F9), 32783},
        {FVIRTKEY, uint16_t(plat::VK_F10), 32784},
        {FVIRTKEY, uint16_t(plat::VK_F11), 32786},
        {uint8_t(FVIRTKEY | FCONTROL), '2', 32795},
        {uint8_t(FVIRTKEY | FCONTROL), '3', 32796},
        {uint8_t(FVIRTKEY | FCONTROL), '5', 32797},
        {uint8_t(FVIRTKEY | FCONTROL), '6', 32798},
        {uint8_t(FVIRTKEY | FCONTROL), '7', 32799},
        // Never reached: the first Ctrl+5 wins.
        {uint8_t(FVIRTKEY | FCONTROL), '5', 32785},
    };
}

// Returns 0 when the platform window cannot be made, otherwise 1. The command windows are made
// only after that succeeded, and they receive the graphics pack pointer as it stands at that
// moment.
int CGameWnd::Create() {
    SetAccelerators(AcceleratorTable());
    hAccel = kAcceleratorTable;
    if (!plat::Window::Create(theApp.title, theApp.windowX, theApp.windowY, theApp.fullScreen != 0, true))
        return 0;
    ShowWindow(plat::SW_SHOWNORMAL);
    // The command windows keep what their opcodes set; they are never shown.
    commandWindows.cmdWnd = std::make_unique<CCmdWnd>(packs.gfxPack.get());
    for (std::unique_ptr<CCmdTextWnd>& wnd : commandWindows.cmdTextWnd)
        wnd = std::make_unique<CCmdTextWnd>(theApp, packs.gfxPack.get());
    commandWindows.cmdLogWnd = std::make_unique<CCmdLogWnd>();
    return 1;
}

bool CGameWnd::PreTranslateMessage(plat::MSG& msg) { return TranslateAccelerator(msg); }

// The low four bits of the result choose the warning and the rest is a detail number for the text.
// For example 18 gives 18 % 16 = 2, the no-DirectSound case, and 18 / 16 = 1, printed before the
// colon. A remainder other than 1 or 2 returns 0 without a message. The return value is -1 only
// when the player answers No, which makes OnCreate give up.
int CGameWnd::CheckSoundStatus(uint8_t result, uint32_t code) {
    const char* message = nullptr;
    if (result % 16 == 1) {
        message = res::app::kNoAdpcm;
    } else if (result % 16 == 2) {
        // The settings change before the question is put, so they hold if the player goes on.
        // OnCreate reads seOn after this call when it decides whether to mute the effects.
        theApp.voiceOn = 0;
        theApp.seOn = 0;
        theApp.bgmOn = 1;
        message = res::app::kNoDirectSound;
    } else {
        return 0;
    }
    char text[512];
    // Only the low 16 bits of the code are shown: 0x12345678 prints as 5678.
    std::snprintf(text, sizeof text, "%s ( CODE = %d:%x )", plat::Sjis(message).c_str(), result / 16,
                  code & 0xFFFF);
    int answer = MessageBoxEx(text, plat::Sjis(res::app::kWarningCaption).c_str(), plat::MB_YESNO);
    return answer == plat::IDNO ? -1 : 0;
}

// The graphics pack is the one kind the game cannot start without: when it is unusable this
// returns false and OnCreate fails. The VRAM manager must exist already, since it is handed the
// pack here.
bool CGameWnd::OpenDataKinds() {
    const std::string* folder = theApp.folder;
    const std::string* kind = theApp.kindName;
    packs.gfxPack = std::make_unique<CGfxPackFile>(folder[1], kind[kKindGgd].c_str());
    if (!packs.gfxPack->IsUsable()) {
        char text[256];
        std::snprintf(text, sizeof text, plat::Sjis(res::app::kPackUnusable).c_str(), kind[kKindGgd].c_str());
        uint8_t savedMenu = ui.rightClickMenuAllowed;
        // Set for as long as the box is open, as in MessageBoxEx: while modalUi is on,
        // DeactivationStep does not minimise a full-screen game. The menu permission goes back to
        // its former value, not simply to on.
        ui.modalUi = 1;
        ui.rightClickMenuAllowed = 0;
        plat::MessageBox(text, theApp.title, plat::MB_ICONHAND);
        ui.rightClickMenuAllowed = savedMenu;
        ui.modalUi = 0;
        return false;
    }
    vram->SetGfxPack(packs.gfxPack.get());
    // Whether these exist is asked when an entry is wanted.
    packs.midiPack = std::make_unique<CPackFile>(folder[2], kind[kKindMidi].c_str());
    packs.wmscPack = std::make_unique<CPackFile>(folder[2], kind[kKindWmsc].c_str());
    packs.sePack = std::make_unique<CPackFile>(folder[1], kind[kKindSe].c_str());
    packs.voicePack = std::make_unique<CPackFile>(folder[3], kind[kKindVoice].c_str());
    packs.dataPack = std::make_unique<CPackFile>(folder[1], kind[kKindData].c_str());
    if (CDSoundMgr* ds = DSound()) ds->SetMusicPack(packs.wmscPack.get());
    return true;
}

void CGameWnd::OpenSaveFile() {
    // A save file that cannot be opened leaves "no file": the game still starts,
    // saves then fail with their message and loads see no slots.
    char path[512];
    GetSaveFilePath(path, sizeof path);
    theSystemData.Open(path);
}

size_t CGameWnd::GetSaveFilePath(char* buffer, size_t size) const {
    return CSystemDataFile::GetSaveFilePath(theApp.folder[0], buffer, size);
}

// The size depends on how many flags and variables the interpreter has. Before the interpreter
// exists both counts are taken as 0, so that answer can differ from one given later.
int64_t CGameWnd::GetSaveSlotSize(bool all) const {
    if (vm == nullptr) return CSystemDataFile::GetSaveSlotSize(0, 0, all);
    return CSystemDataFile::GetSaveSlotSize(vm->Flags().GetCount(), vm->Variables().GetCount(), all);
}

uint32_t CGameWnd::GetSaveHeaderSize(bool fromFile) const {
    return CSystemDataFile::GetSaveHeaderSize(fromFile);
}

void CGameWnd::StartKeepAliveSound() {
    CDSoundMgr* ds = DSound();
    if (ds == nullptr) return;
    // The channel is stopped and freed before loading, so the method can be called again while the
    // sound is already there.
    ds->StopChannel(sound_channel::kKeepAlive, 1);
    ds->FreeChannel(sound_channel::kKeepAlive);
    CFile* file = packs.dataPack ? packs.dataPack->Open("MUON.WAV") : nullptr;
    bool loaded = file != nullptr && ds->LoadWave(file, uint32_t(packs.dataPack->GetLength()),
                                                  sound_channel::kKeepAlive, "MUON.WAV") != 0;
    // The pack is closed whether or not the entry was found or loaded; from here on only the
    // loaded flag matters.
    if (packs.dataPack) packs.dataPack->Close();
    if (!loaded) {
        MessageBoxTitled(plat::Sjis(res::app::kKeepAliveFailed).c_str(), 0);
        if (vm) vm->SetChannelState(sound_channel::kKeepAlive, 0);
        return;
    }
    if (vm) vm->SetChannelState(sound_channel::kKeepAlive, 2);
    // The mixer is used without a test because a sound manager implies one: OnCreate makes the
    // mixer first, and the destructor releases the sound manager first.
    mixer->SetLevel(1, theApp.bgmLevel);
    ds->SetVolume(sound_channel::kKeepAlive, theApp.bgmLevel);
    ds->Play(sound_channel::kKeepAlive, 1, 0);
}

// Returns 0 on success and -1 when a part the game needs is missing. The order of the steps
// matters: later ones take pointers to objects made earlier, and the callbacks look up the ones
// that do not exist yet when they are called.
int CGameWnd::OnCreate() {
    lifecycle.created = 1;
    movie = std::make_unique<CMoviePlayer>(this, 1);
    // The device is looked up on each call because the sound manager is made a few lines further
    // down; fetching it here would yield null.
    movie->SetAudioDevice([this] { return DSound() != nullptr ? DSound()->GetDevice() : nullptr; });
    cd = std::make_unique<CCDAudio>(this, theApp.cdDrive, 2, 17);
    mixer = std::make_unique<CMixerVolume>(theApp);
    soundMgr = std::make_unique<CSoundEffectMgr>(theApp, &MainWindowSoundListener());
    uint32_t code = 0;
    uint8_t soundResult = soundMgr->Init(&code);
    if (CheckSoundStatus(soundResult, code) < 0) return -1;
    if (CDSoundMgr* ds = DSound()) {
        // This must come after CheckSoundStatus, which can switch seOn off. The argument is a mute
        // flag, so it is the reverse of the setting: seOn 0 passes 1.
        ds->MuteEffects(theApp.seOn == 0 ? 1 : 0);
        // The device lives in this window, so the window outlives every notice.
        ds->SetEndNotice([this] { PostMessage(WM_USER_SOUND_ENDED); });
    }
    mixer->SetLevel(0, 255);
    cd->SetGameFolder(GetExeDirectory());
    // Attaching waits until both the mixer and the sound manager have been made; DSound() can
    // still be null here.
    cd->Attach(mixer.get(), DSound());

    vram = std::make_unique<CVramManager>();
    // The message windows reach the game through the main window's hosts; the VRAM
    // manager keeps the set from here on. Without them the game still runs: a set
    // whose windows cannot be made is dropped.
    if (!vram->Init(MakeMainWindowMsgWnds())) return -1;
    vram->SetFontEntry(theApp.GetFontEntry0());
    vram->SetRepaintHandler([this](const plat::RECT& rect) { InvalidateAndUpdate(&rect, 0); });
    // SGL's thumbnails come from the save slots' records.
    vram->SetSaveRecordReader([](int32_t slot, int64_t at, void* buffer, size_t size) {
        // Slots run from 0 to kSlotCount - 1. The offset is tested for a negative value before the
        // cast, because -1 as a uint64_t would become a huge position. A request out of range
        // reports failure without touching the file.
        return slot >= 0 && slot < CSystemDataFile::kSlotCount && at >= 0 &&
               theSystemData.ReadRecord(slot, uint64_t(at), buffer, size);
    });
    if (!OpenDataKinds()) return -1;
    // Effects run frame by frame, each keeping the instruction that started it in
    // progress; rule masks come from the DATA kind, crossfades go into the
    // screens' picture and animation frames into the script's variables.
    vram->SetEffectsFrameByFrame(true);
    // Possible only after OpenDataKinds has made the pack. The manager gets a plain pointer, and
    // the window keeps ownership.
    vram->SetDataPack(packs.dataPack.get());
    vram->SetSnapshotProvider([] { return MainWindowScreenHost().GetSnapshotSurface(); });
    // The sink tests the interpreter on each call because it is made after the VRAM manager and
    // released before it; a value arriving outside that span is dropped.
    vram->AnimPlayer().SetVariableSink([this](int32_t index, int32_t value) {
        if (vm) vm->SetVariable(index, value);
    });
    theApp.HasWaveMusicFolder();
    if (theApp.fullScreen) ShowWindow(plat::SW_SHOW);
    OpenSaveFile();

    // The interpreter follows the packs, the VRAM manager and the save file, all of which its host
    // can be asked for. The cursors, the pop-up menu and the screen manager are still null while
    // it is constructed, so host calls made that early must cope with that.
    vm = std::make_unique<CScriptVM>(std::make_unique<CGameScriptHost>(*this));
    vm->SetStartScenario(theApp.startScenario);
    if (!vm->IsLoaded() || vm->IsStopped()) return -1;
    cursors = std::make_unique<CCursorSet>(packs.dataPack.get());
    cursors->Select(-2);
    popupMenu = std::make_unique<CPopupMenuHolder>();
    screenMgr = std::make_unique<CSysScreenMgr>(MainWindowScreenMgrHost());
    screenMgr->SetScreen(CSysScreenMgr::kOptions,
                         std::make_unique<COptionScreen>(*screenMgr, MainWindowOptionScreenHost()));
    screenMgr->Init();
    // Comes late because it needs the data pack and the mixer, and records the channel's state in
    // the interpreter.
    StartKeepAliveSound();
    return 0;
}

void CGameWnd::Tick(uint32_t ticks, uint32_t now) {
    if (!IsVisibleAndNotMinimized()) return;
    plat::POINT cursor;
    plat::GetCursorPos(&cursor);
    // With the pointer outside the picture, the right and middle buttons count as released, so a
    // button let go out there does not stay marked as held. The left button's flag is not touched
    // here.
    if (!kClientRect.Contains(cursor.x, cursor.y)) {
        mouse.rightHeld = 0;
        mouse.middleHeld = 0;
    }
    if (vram) vram->TickAnimations(int32_t(ticks), now);
}

// Chooses the cursor again after a sound or voice has ended or been cut short: override 0 while a
// message window waits for a click, otherwise the normal cursor.
void CGameWnd::UpdateWaitCursor() {
    if (cursors == nullptr) return;
    if (vram && vram->WndAnyWaitingClick())
        cursors->SetOverride(0);
    else
        cursors->Restore();
}

// One pass of the running game, skipped entirely while the window is hidden or minimised. Media
// and fades move first, then ended sounds are reported to the interpreter, then the music wait is
// checked, and last the screens and message windows are updated. A condition polled here needs a
// counterpart in IdleWakeDelay, or the game may sleep past it.
void CGameWnd::Update(uint32_t now) {
    if (!IsVisibleAndNotMinimized()) return;
    if (vram) vram->TickEffects(now);
    if (movie) movie->Tick(now);
    if (cd) cd->FadeTick(now);
    CDSoundMgr* ds = DSound();
    if (ds != nullptr && vm != nullptr) {
        ds->UpdateFades(now);
        if (!ds->IsPlaying(sound_channel::kMusic)) vm->SetChannelState(sound_channel::kMusic, 0);
        bool soundEnded = false;
        for (int channel = sound_channel::kFirstEffect; channel < sound_channel::kEffectCount; ++channel) {
            if (ds->IsPlaying(channel)) continue;
            // A silent channel still recorded as 4 is reset to 0, so this branch runs once for
            // each ended sound and not on every later pass.
            if (vm->GetChannelState(channel) == 4) {
                vm->SetChannelState(channel, 0);
                ds->StopChannel(channel, 0);
                soundEnded = true;
            }
            // The awaited channel is cleared before the instruction ends. If it stayed set, the
            // next pass would find the same silent channel and end whatever instruction was then
            // current.
            if (channel == vm->GetAwaitedSeChannel()) {
                vm->SetAwaitedSeChannel(-1);
                vm->EndOp();
            }
        }
        bool voiceEnded = false;
        // A non-zero voice state with a silent voice channel means the voice has just ended. Only
        // state 2 has the script waiting for it, so only then is the instruction ended; resetting
        // the state to 0 keeps this from repeating.
        if (vm->GetVoiceState() != 0 && !ds->IsPlaying(sound_channel::kVoice)) {
            vm->SetChannelState(sound_channel::kVoice, 1);
            if (vm->GetVoiceState() == 2) vm->EndOp();
            vm->SetVoiceState(0);
            voiceEnded = true;
        }
        if (soundEnded || voiceEnded) UpdateWaitCursor();
    }
    // GO with music: the picture's fade and the music's both end first.
    const bool fadeRunning = vram && vram->IsEffectRunning();
    // The wait takes at least two passes when music is still playing. With source type 2, the
    // first pass finds the channel playing, stops it and sets waitOver to false; the next finds it
    // silent, ends the instruction and restores the right-click menu. Type 4 does the same with
    // the CD, and other types end the wait at once.
    if (musicFade.fadeOutWait == 1 && !fadeRunning && vm != nullptr) {
        bool waitOver = true;
        switch (vm->GetBgmSourceType()) {
            case 2:
                if (ds != nullptr && ds->IsPlaying(sound_channel::kMusic)) {
                    ds->StopChannel(sound_channel::kMusic, 0);
                    waitOver = false;
                }
                break;
            case 4:
                if (cd != nullptr && cd->IsPlaying()) {
                    cd->Close();
                    waitOver = false;
                }
                break;
            default: break;
        }
        if (waitOver) {
            vm->EndOp();
            musicFade.fadeOutWait = 0;
            ui.rightClickMenuAllowed = ui.savedRightClickMenu;
        }
    }
    // Screens and message windows stand still while another application is active, unlike the
    // sound and effect work above.
    if (activation.appActive) {
        if (screenMgr) screenMgr->Tick(theApp.GameClock());
        if (vram) vram->WndUpdateAll();
    }
}

// Returns the milliseconds until Update or Tick next has something to do, as the smallest of the
// individual deadlines; UINT32_MAX means that nothing is due. Work that has no known deadline is
// polled at the kIdleWaitMs interval.
uint32_t CGameWnd::IdleWakeDelay(uint32_t now, uint32_t tickClock) const {
    constexpr uint32_t kSoon = plat::kIdleWaitMs;
    constexpr uint32_t kTickMs = 17;
    // Hidden or minimised, nothing runs until the window comes back (an event).
    if (!IsVisibleAndNotMinimized()) return UINT32_MAX;
    uint32_t wake = vm ? vm->WakeDelay(now) : UINT32_MAX;
    // Can only shorten the delay: a wake of 5 ms stays at 5 if kSoon is larger, while UINT32_MAX
    // drops to kSoon.
    const auto soonIf = [&](bool polled) {
        if (polled) wake = std::min(wake, kSoon);
    };
    soonIf(vram && vram->IsEffectRunning());
    soonIf(movie && movie->IsRunning());
    soonIf(cd && cd->IsFading());
    soonIf(musicFade.fadeOutWait != 0);
    if (CDSoundMgr* ds = DSound(); ds != nullptr) {
        soonIf(ds->AnyFadeRunning() || ds->IsFadingOut(sound_channel::kMusic) ||
               ds->IsFadingIn(sound_channel::kMusic));
        // A channel held after the game's return is let go at its time.
        wake = std::min(wake, ds->HoldWakeDelay(now));
        // The ends of sounds someone waits for are not polled while they play: the
        // mixer posts WM_USER_SOUND_ENDED when one ends. One that is over already
        // (it never started, or a pass in the same millisecond skipped the
        // housekeeping that would see it) is seen soon.
        if (vm) {
            soonIf(vm->GetVoiceState() != 0 && !ds->IsPlaying(sound_channel::kVoice));
            const int awaited = vm->GetAwaitedSeChannel();
            soonIf(awaited >= 0 && !ds->IsPlaying(awaited));
            for (int channel = sound_channel::kFirstEffect; channel < sound_channel::kEffectCount; ++channel)
                soonIf(vm->GetChannelState(channel) == 4 && !ds->IsPlaying(channel));
        }
    }
    // With tickClock 1000 and now 1010 the wake is 1000 + 17 + 1 - 1010 = 8 ms away. At now 1030
    // the difference is negative and is held at 0, since as an unsigned number it would look like
    // a very long sleep.
    if (vram && vram->AnimationsRunning()) {
        // The next whole tick is counted once more than 17 ms have gone.
        wake = std::min(wake, uint32_t(std::max(0, plat::TimeDiff(tickClock + kTickMs + 1, now))));
    }
    if (activation.appActive) {
        // Asked on the game clock, the same one Update passes to the screens' Tick, and not on
        // now; mixing the two would give a meaningless delay.
        if (screenMgr) wake = std::min(wake, screenMgr->TickWakeDelay(theApp.GameClock()));
        if (vram) wake = std::min(wake, vram->WndUpdateWakeDelay());
    }
    return wake;
}

// Lets a click cut short what the script is waiting for: the voice, the awaited effect and a
// running movie. Each is checked by itself, so one click can stop several.
void CGameWnd::ClickAdvance() {
    if (CDSoundMgr* ds = DSound(); ds != nullptr && vm != nullptr) {
        bool stopped = false;
        // A voice other than the one the text kept (PCMCN) plays on.
        if (vm->IsSameVoice() && ds->IsPlaying(sound_channel::kVoice)) {
            vm->SetChannelState(sound_channel::kVoice, 1);
            ds->StopChannel(sound_channel::kVoice, 0);
            // Mirrors the ending of a voice in Update. Setting the state to 0 afterwards keeps
            // Update from seeing the stopped voice as a second ending.
            if (vm->GetVoiceState() == 2) vm->EndOp();
            vm->SetVoiceState(0);
            stopped = true;
        }
        int awaited = vm->GetAwaitedSeChannel();
        // An awaited sound that has already fallen silent is left to Update, which ends its
        // instruction there.
        if (awaited >= 0 && ds->IsPlaying(awaited)) {
            ds->StopChannel(awaited, 0);
            vm->SetAwaitedSeChannel(-1);
            vm->EndOp();
            stopped = true;
        }
        if (stopped) UpdateWaitCursor();
    }
    if (movie != nullptr && movie->IsRunning()) {
        // Cleared before the movie stops, so that a loss of activation around the stop does not
        // minimise the full-screen game. DeactivationStep sets the flag back to 1, so the
        // exception holds for one deactivation.
        activation.leaveFullScreenOnDeactivate = 0;
        movie->Stop();
        if (vm) vm->EndOp();
        if (cursors) cursors->Restore();
        SetFocus();
        BringWindowToTop();
    }
}

void CGameWnd::ReleaseCaptures() {
    mouse.leftCaptured = mouse.rightCaptured = mouse.middleCaptured = 0;
    plat::Window::ReleaseCapture();
}

int CGameWnd::CaptureForClick() {
    // The platform has one capture for all buttons, so it is let go only when neither the right
    // nor the middle button still counts on it.
    if (mouse.leftCaptured) {
        mouse.leftCaptured = 0;
        if (!mouse.rightCaptured && !mouse.middleCaptured) plat::Window::ReleaseCapture();
    }
    // The left button is captured again only when something waits for the click: active click
    // areas, a sound being waited for, or a running movie.
    bool capture = areas.areaWaitActive || areas.areaHoverMode;
    if (!capture) {
        CDSoundMgr* ds = DSound();
        capture = (ds != nullptr && ds->IsWaitSoundPlaying()) || (movie != nullptr && movie->IsRunning());
    }
    if (capture) {
        SetCapture();
        mouse.leftCaptured = 1;
    }
    return 0;
}

void CGameWnd::ActivateMessageWindows(plat::POINT point) {
    if (vram) vram->WndActivateAll(point);
}

void CGameWnd::EndScriptWait() {
    if (vm) vm->EndOp();
}

// Mode 0 toggles the lasting skip, 1 turns key skipping on and -1 turns it off. Requests are
// ignored once the game is closing or the script has reached its end.
void CGameWnd::SetSkip(int mode) {
    if (vm == nullptr || lifecycle.closing || vm->IsEndReached()) return;
    // Read before anything changes, because mode 0 uses it as the toggle's old state: off gives
    // SetSkip(1) and silences the voice, and the next call gives SetSkip(0) and leaves the voice
    // alone.
    bool wasOff = !vm->IsSkipping(true);
    bool windowsShown = vram == nullptr || vram->WndGetOpenStateAll() != 2;
    // While the windows are hidden, releasing the skip key only clears its flag. Other modes bring
    // the windows back first if skipping was off, so the skipped text has somewhere to appear.
    if (!windowsShown) {
        if (mode == -1) {
            vm->SetKeySkip(0);
            return;
        }
        if (wasOff) ShowMessageWindows(0);
    }
    CDSoundMgr* ds = DSound();
    auto stopVoice = [&] {
        if (ds != nullptr && ds->IsPlaying(sound_channel::kVoice)) ds->StopChannel(sound_channel::kVoice, 0);
    };
    if (mode == 0) {
        vm->SetSkip(wasOff ? 1 : 0);
        if (wasOff) stopVoice();
    } else if (mode == 1) {
        vm->SetKeySkip(1);
        stopVoice();
    } else if (mode == -1) {
        vm->SetKeySkip(0);
    }
}

// The setting is written before ApplyPlacement, which reads theApp.fullScreen to choose between
// full screen and the remembered window position. The cursor clip is applied again once the window
// has its new place.
void CGameWnd::SetDisplayMode(int toFullScreen, int force) {
    ui.rightClickMenuAllowed = 0;
    if (toFullScreen) {
        theApp.fullScreen = 1;
        ChangeDisplayMode(1, force);
    } else {
        theApp.fullScreen = 0;
        ChangeDisplayMode(0, force);
    }
    ApplyPlacement();
    if (mouse.clipRect) plat::ClipCursor(mouse.clipRect.get());
    InvalidateAndUpdate(nullptr, 1);
    ui.rightClickMenuAllowed = 1;
}

void CGameWnd::ApplyPlacement() {
    if (theApp.fullScreen) {
        SetFullScreen(true);
    } else {
        SetFullScreen(false);
        MoveTo(theApp.windowX, theApp.windowY);
    }
}

// Does nothing when the mode is already applied, unless force is 1, and nothing before OnCreate or
// without a window. The result is 0 in every case, so it does not tell whether anything changed.
int CGameWnd::ChangeDisplayMode(int toFullScreen, int force) {
    // The desktop's own mode is never changed: full screen letterboxes the picture,
    // so there are no other windows to put back. Only the applied mode is recorded.
    if ((toFullScreen == display.appliedDisplayMode && force != 1) || !lifecycle.created || !HasWindow())
        return 0;
    display.appliedDisplayMode = uint8_t(toFullScreen ? 1 : 0);
    return 0;
}

int CGameWnd::MessageBoxTitled(const char* text, unsigned type) {
    return MessageBoxEx(text, theApp.title.c_str(), type);
}

int CGameWnd::MessageBoxEx(const char* text, const char* caption, unsigned type) {
    // The old permission is saved because a script may have switched the menu off; simply turning
    // it on after the box would undo that.
    uint8_t savedMenu = ui.rightClickMenuAllowed;
    ui.modalUi = 1;
    ui.rightClickMenuAllowed = 0;
    int answer = plat::MessageBox(text ? text : "", caption ? caption : "", type);
    ui.rightClickMenuAllowed = savedMenu;
    ui.modalUi = 0;
    return answer;
}

// The second argument has no effect, so callers passing 0 and 1 get the same repaint.
void CGameWnd::InvalidateAndUpdate(const plat::RECT* rect, int) {
    if (HasWindow()) plat::Window::InvalidateAndUpdate(rect);
}

void CGameWnd::PaintVram(const plat::RECT& rect, plat::DC* dc, int32_t dx, int32_t dy) {
    if (vram) vram->PaintRect(rect, dc, dx, dy);
}

// Only state 2 is passed on as 1; any other, such as the 0 from SetSkip, is passed on as 0.
void CGameWnd::ShowMessageWindows(int state) {
    if (vram) vram->WndSlideShowHideAll(state == 2 ? 1 : 0);
    BringWindowToTop();
}

int CGameWnd::GetMessageWindowState() { return vram ? vram->WndGetOpenStateAll() : 0; }

bool CGameWnd::IsScreenActive() const { return screenMgr != nullptr && screenMgr->IsAnyScreenOpen(); }

// Paints straight into the window's own pixels, back to front. An open screen replaces the game
// picture and the command windows, and the movie is drawn last, over either.
void CGameWnd::OnPaint(const plat::RECT& rect) {
    plat::WindowImage image = Image();
    if (image.pixels == nullptr) return;
    plat::Bitmap target;
    // The stride is counted in 32-bit pixels but the bitmap wants bytes: a stride of 640 becomes
    // 2560.
    if (!target.Attach32(image.width, image.height, image.stride * 4,
                         reinterpret_cast<uint8_t*>(image.pixels)))
        return;
    plat::DC dc(&target);
    // An empty rectangle stands for the whole client area, not for nothing to paint.
    plat::RECT update = rect.IsEmpty() ? kClientRect : rect;
    if (IsScreenActive()) {
        screenMgr->PaintSnapshot(&dc, update);
        // A screen's crossfade draws its frames in the VRAM manager's overlay,
        // over the screens' picture.
        if (vram && vram->CurrentEffect() == EffectKind::kCrossfade) vram->PaintOverlay(&dc, update);
    } else if (vram)
        vram->OnPaint(&dc, &update);
    if (!IsScreenActive()) PaintCommandWindows(&dc);
    if (movie) movie->Paint(image, update);
}

void CGameWnd::PaintCommandWindows(plat::DC* dc) {
    for (const auto& wnd : commandWindows.cmdTextWnd)
        if (wnd) wnd->Paint(dc);
    if (commandWindows.cmdWnd) commandWindows.cmdWnd->Paint(dc);
}

void CGameWnd::OnMove(int x, int y) {
    // The position is remembered only for an active, restored window outside full screen.
    // ApplyPlacement returns to these values, so one taken while minimised or in full screen would
    // put the window in the wrong place later.
    if (!theApp.fullScreen && activation.appActive && !IsIconic()) {
        plat::POINT corner = GetPosition();
        theApp.windowX = corner.x;
        theApp.windowY = corner.y;
    }
    UpdateWindow();
}

// The deactivation, reactivation, pause and resume steps.

void CGameWnd::DeactivationStep() {
    if (theApp.fullScreen && activation.leaveFullScreenOnDeactivate) {
        if (!ui.modalUi) {
            ChangeDisplayMode(0, 0);
            if (IsWindowVisible() && !IsIconic()) ShowWindow(plat::SW_MINIMIZE);
        }
    }
    // Armed again on each pass, so a caller that cleared it skips the minimise for one
    // deactivation only.
    activation.leaveFullScreenOnDeactivate = 1;
}

void CGameWnd::ReactivationStep() {
    if (theApp.fullScreen) ChangeDisplayMode(1, 0);
}

void CGameWnd::PauseStep() {
    // The script's time counter does not run while the game is in the background.
    if (vm) vm->PauseTimeCounter(true);
    // A disabled window keeps its media going, though the time counter above has already stopped.
    // Past this point mediaResumed is 0, which tells ResumeStep that there is something to bring
    // back.
    if (!IsWindowEnabled()) return;
    activation.mediaResumed = 0;
    if (cd) cd->Pause(1);
    if (movie) movie->Pause();
    if (mixer) {
        mixer->ApplySaved(0, 0);
        if (mixer->HasLine(1)) mixer->ApplySaved(1, 0);
        if (mixer->HasLine(2)) mixer->ApplySaved(2, 1);
    }
    // Frees the pointer and the mouse capture for other programs. The clip rectangle itself is
    // kept, and ResumeMedia applies it again.
    plat::ClipCursor(nullptr);
    ReleaseCaptures();
}

void CGameWnd::ResumeMedia() {
    activation.mediaResumed = 1;
    // Levels are touched only while the game is active, so OnSize sets appActive before it calls
    // this method.
    if (mixer && activation.appActive) {
        mixer->SetLevel(0, 255);
        for (int line = 1; line <= 2; ++line) {
            if (!mixer->HasLine(line)) continue;
            // The device's level is read before the game sets its own; in the other order the
            // saved value would be the game's level instead of the one found on return.
            mixer->ReadSavedFromDevice(line);
            mixer->SetLevel(line, theApp.bgmLevel);
        }
    }
    if (cd) cd->Pause(0);
    if (mouse.clipRect) plat::ClipCursor(mouse.clipRect.get());
}

void CGameWnd::ResumeStep() {
    if (vm) vm->PauseTimeCounter(false);
    activation.resumeVolumeDelay = 1;
    // Keys can be released while another program has the focus, without this window hearing of it.
    // Their present state is therefore asked, and the key and shift skips end unless the key is
    // still down.
    if (!KeyHeldNow(plat::VK_CONTROL)) SetSkip(-1);
    if (!KeyHeldNow(plat::VK_SHIFT) && vm) vm->SetShiftSkip(0);
    // OnSize may already have resumed the media when the window was restored; the flag keeps that
    // from being done twice.
    if (!activation.mediaResumed) {
        ResumeMedia();
        if (movie) movie->Resume();
    }
}

void CGameWnd::OnActivateApp(bool active) {
    // In the background only the music is heard; the other sounds run on silently.
    if (CDSoundMgr* ds = DSound(); ds != nullptr && ds->GetDevice() != nullptr)
        ds->GetDevice()->SetForeground(active);
    // Coming back only marks the return as pending. The steps themselves run in OnActivate, once
    // the window is active and no longer minimised.
    if (active) {
        activation.appActive = 1;
        activation.reactivationPending = 1;
        return;
    }
    // A minimise already made the game inactive; the steps run once per transition.
    if (!activation.appActive) return;
    activation.appActive = 0;
    activation.reactivationPending = 0;
    DeactivationStep();
    PauseStep();
    mouse.leftHeld = mouse.rightHeld = mouse.middleHeld = 0;
}

void CGameWnd::OnActivate(uint32_t state, bool) {
    if (state == plat::WA_INACTIVE) {
        activation.windowActive = 0;
        return;
    }
    activation.windowActive = 1;
    // If the window is still minimised, both flags stay set, so that OnSize can run the
    // reactivation step and a later activation can finish the resume. Clearing the pending flag
    // makes the steps run once for each return.
    if (activation.reactivationPending && !IsIconic()) {
        ReactivationStep();
        ResumeStep();
        activation.reactivationPending = 0;
        activation.windowActive = 0;
    }
}

void CGameWnd::OnSize(uint32_t type, int cx, int cy) {
    // The "previous was a minimise" test reads the state before this event.
    bool previousWasMinimize = activation.wasMinimized != 0;
    bool sizeSeenBefore = activation.sizeSeen != 0;
    activation.wasMinimized = type == plat::SIZE_MINIMIZED ? 1 : 0;
    activation.sizeSeen = 1;
    if (activation.reactivationPending && activation.windowActive) ReactivationStep();
    if (type == plat::SIZE_MINIMIZED) {
        // Minimised means inactive, whatever order the focus events come in.
        OnActivateApp(false);
        return;
    }
    // Resumes when the game is marked inactive, or when a window not in full-screen mode comes
    // back from a minimise. The first size event cannot count as such a return, because
    // sizeSeenBefore is still false then.
    if (!activation.appActive || (display.appliedDisplayMode != 1 && sizeSeenBefore && previousWasMinimize)) {
        if (theApp.fullScreen) ChangeDisplayMode(1, 0);
        activation.appActive = 1;
        ResumeMedia();
        if (movie) movie->Play(this, 0);
    }
    ApplyPlacement();
}

// The first pass asks and returns. A yes comes back through QuitConfirmCallback, which sets
// closing and posts WM_CLOSE, and the second pass then skips the question and destroys the window.
// A running movie, or having no movie player, also goes straight to the end.
void CGameWnd::OnClose() {
    if (!lifecycle.closing && movie != nullptr && !movie->IsRunning()) {
        // A second close request while the question is open, as a box or as a screen, is dropped
        // so that the question is not stacked.
        if (quitConfirmOpen || IsScreenOpen(CSysScreenMgr::kConfirm)) return;
        const std::string question = plat::Sjis(res::app::kQuitQuestion);
        SetConfirmKind(CSysScreenMgr::kConfirm, 1);
        if (OpenConfirm(question.c_str(), QuitConfirmCallback, this)) return;
        // Without the confirmation screen (its pictures missing) the question is
        // still asked, in a Yes/No box, so the game can always be closed.
        quitConfirmOpen = 1;
        int answer = MessageBoxTitled(question.c_str(), plat::MB_YESNO | plat::MB_ICONQUESTION);
        quitConfirmOpen = 0;
        // The window may have gone while the box was open, in which case the answer is no longer
        // acted on.
        if (HasWindow()) QuitConfirmCallback(answer == plat::IDYES, this);
        return;
    }
    lifecycle.closing = 1;
    popupMenu.reset();
    DestroyWindow();
}

void QuitConfirmCallback(bool yes, CGameWnd* window) {
    if (window == nullptr) return;
    if (yes) {
        // Set before the message is posted, since OnClose reads it to tell the confirmed close
        // from a new request.
        window->lifecycle.closing = 1;
        window->PostMessage(plat::WM_CLOSE);
    }
    // On no the interpreter waits for the button to be released, so the answering
    // click is not taken by the game.
    if (!yes && window->GetVm()) window->GetVm()->SetWaitForRelease();
}

void CGameWnd::OnDestroy() {
    ChangeDisplayMode(0, 0);
    // Done here while the interpreter still exists; the destructor releases it and then closes the
    // save file.
    if (vm) vm->SaveMessageFlags();
    CDSoundMgr* ds = DSound();
    if (ds) {
        ds->StopChannel(sound_channel::kKeepAlive, 1);
        ds->FreeChannel(sound_channel::kKeepAlive);
    }
    lifecycle.destroying = 1;
    mouse.clipRect.reset();
    plat::ClipCursor(nullptr);
    if (ds) ds->StopChannel(sound_channel::kMusic, 0);
    if (movie && !movie->IsRunning()) {
        activation.leaveFullScreenOnDeactivate = 0;
        movie->Stop();
    }
    if (mixer) {
        mixer->ApplySaved(0, 0);
        mixer->ApplySaved(1, 0);
        mixer->ApplySaved(2, 1);
    }
}

void CGameWnd::SetThreadPriority(plat::WPARAM level) {
    // Nice values for lowest .. highest; raising may be refused without privilege,
    // which leaves the thread as it was.
    static const int kNice[5] = {10, 5, 0, -5, -10};
    // Levels 0 to 4 index the table, so 0 gives nice 10 and 4 gives -10. Any larger number falls
    // back to 0, the normal priority.
    int nice = level < 5 ? kNice[level] : 0;
    // On Linux, PRIO_PROCESS with a thread id changes that one thread and not the whole process.
    // The result is not looked at, so a refusal passes silently.
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), nice);
}

plat::LRESULT CGameWnd::OnUser(uint32_t msg, plat::WPARAM w, plat::LPARAM l) {
    switch (msg) {
        // The request travels as a pointer in w, so it must stay valid until this message is
        // handled.
        case WM_USER_SCREENSHOT: return OnScreenSave(reinterpret_cast<const GrpOutRequest*>(w), uint32_t(l));
        case WM_USER_THREAD_PRIORITY: SetThreadPriority(w); break;
        case WM_USER_STOP_STREAM:
            if (CDSoundMgr* ds = DSound()) ds->StopChannel(sound_channel::kMusic, 0);
            // The interpreter's record is cleared together with the channel, so a script does not
            // take the stopped music for playing.
            if (vm) vm->SetChannelState(sound_channel::kMusic, 0);
            break;
        case WM_USER_CD_FADE_DONE:
            if (cd) cd->Close();
            break;
        case WM_USER_MOVIE_EVENT: {
            if (!IsVisibleAndNotMinimized() || movie == nullptr) break;
            int8_t result = movie->ProcessEvents();
            // Result 1 is given one second chance after 200 ms, during which this thread is
            // blocked. Only result 2, from either call, ends the movie here.
            if (result == 1) {
                plat::SleepMs(200);
                result = movie->ProcessEvents();
            }
            if (result == 2) {
                activation.leaveFullScreenOnDeactivate = 0;
                movie->Stop();
                if (cursors) cursors->Restore();
                // The instruction is ended only if the interpreter is still at the movie opcode;
                // ClickAdvance may already have ended it, and a late event must not end the one
                // that followed.
                if (vm && vm->GetCurrentOp() == kMovieOpcode) vm->EndOp();
                SetFocus();
                BringWindowToTop();
            }
            break;
        }
        default: break;
    }
    return 0;
}

plat::LRESULT CGameWnd::OnMessage(uint32_t msg, plat::WPARAM w, plat::LPARAM) {
    // Other notify codes, such as those for an aborted or superseded command, are ignored, and so
    // is a success notice that arrives when the CD is no longer playing.
    if (msg == plat::MM_MCINOTIFY && w == kMciNotifySuccessful && cd && cd->IsPlaying()) cd->OnPlayComplete();
    return 0;
}
