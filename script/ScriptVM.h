// The script interpreter: loads compiled scenarios, runs at most one instruction
// per idle pass, keeps the gosub and sub-scenario stacks, and lets asynchronous
// instructions stay in progress until the component carrying them calls EndOp.
//
// Everything outside the interpreter is reached through the host it is made with
// (script/ScriptHost.h). With the null host there are no screens to wait for and no
// window to hand to a child program, which is how the unit tests run it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/GrpOutRequest.h"
#include "dialogs/SetPage.h"
#include "script/ClickWait.h"
#include "script/GameInfo.h"
#include "script/SaveSlots.h"
#include "script/ScriptHost.h"
#include "script/SoundState.h"
#include "script/TextState.h"
#include "sound/SoundChannels.h"

class CVarArray;
class CGameFlags;
class CBitFlags;
class CCmdWnd;
class CCmdTextWnd;
class CFile;
class CDSoundMgr;

// What a handler tells the dispatcher: Next moves the program counter on by the
// instruction's length, PcSet leaves it where the handler put it. Whether the
// instruction is still in progress is told by the wait state (EndOp), not here.
enum class OpResult { PcSet = 0, Next = 1 };

// Where the loader finds scenario files by name. The game reads the "ISF" data kind
// through its packed-file reader; tests and tools hand in bytes directly.
class ScenarioSource {
public:
    virtual ~ScenarioSource() = default;
    // The whole entry, or false when it cannot be opened (the source reports that
    // itself, as the packed-file reader does).
    virtual bool Read(const std::string& name, std::vector<uint8_t>& bytes) = 0;
};

// Scenarios kept in memory by name (names compared case-insensitively, as the
// packed-file reader does).
class MemoryScenarioSource : public ScenarioSource {
public:
    void Add(const std::string& name, std::vector<uint8_t> bytes);
    bool Read(const std::string& name, std::vector<uint8_t>& bytes) override;

private:
    std::map<std::string, std::vector<uint8_t>> entries_;
};

// What the system, timer and setting opcodes keep.
struct SystemOpState {
    uint8_t counterRunning = 0;
    uint8_t counterPaused = 0;
    uint32_t counterValue = 0;
    uint32_t counterLast = 0;
    int32_t msgBoxVariable = 0;
    GrpOutRequest screenshot;  // the last GRPOUT, read by the main window
    uint32_t extraFlagCount = 0;
    uint32_t extraVarCount = 0;
};

class CScriptVM {
public:
    // Wait states (GetCurrentOp); 0..255 is the opcode of the instruction in progress.
    static constexpr int kWaitStartPending = -2;
    static constexpr int kWaitIdle = -1;
    static constexpr int kWaitClick = -10;
    static constexpr int kWaitVoice = -11;
    static constexpr int kWaitAuto = -12;
    static constexpr int kWaitClickOnly = -13;
    static constexpr int kGosubDepthMax = 1024;
    static constexpr int kSubScenarioDepthMax = 17;
    static constexpr size_t kScenarioNameMax = 12;  // names are kept whole
    using OptionControlRef = ::OptionControlRef;
    using OptionControlLookup = ::OptionControlLookup;

    // Reads scenarios from the host's "ISF" archive; the host outlives the interpreter.
    explicit CScriptVM(CScriptHost& host);
    // Reads scenarios from the given source (tests, tools).
    CScriptVM(CScriptHost& host, std::unique_ptr<ScenarioSource> source);
    // The game's interpreter: keeps the host and reads the host's archive.
    explicit CScriptVM(std::unique_ptr<CScriptHost> host);
    // No main window: a null host of its own, with settings and a save file of its own.
    explicit CScriptVM(std::unique_ptr<ScenarioSource> source);
    ~CScriptVM();
    CScriptVM(const CScriptVM&) = delete;
    CScriptVM& operator=(const CScriptVM&) = delete;

    // The scenario the first active pass loads ("START" unless the settings say otherwise).
    void SetStartScenario(std::string name) { startScenario_ = std::move(name); }

    bool IsLoaded() const { return !code_.empty(); }
    bool IsStopped() const { return stopFlag_ != 0; }
    bool IsEndReached() const { return endReached_ != 0; }

    // Loads a scenario and points the program counter at its first code byte;
    // non-zero on success. A failure sets the stop flag.
    int LoadScenario(const char* name);
    // The same checks on bytes already in memory.
    int LoadScenarioBytes(const char* name, std::vector<uint8_t> file);

    // Once per active idle pass: 0 = busy (do not call Step), 1 = Step may run.
    int ContinueOp(uint32_t now);
    // After a pass whose ContinueOp answered 0: how many ms from `now` the waiting
    // instruction may go without another pass; kNoWake when only an event or the
    // component that ends it (a message window, a system screen) can move it on.
    static constexpr uint32_t kNoWake = UINT32_MAX;
    uint32_t WakeDelay(uint32_t now) const;
    // Runs at most one instruction: 0 = the game ends (ED or a fatal error).
    int Step();
    void EndOp() { waitState_ = kWaitIdle; }
    int GetCurrentOp() const { return waitState_; }

    void JumpToLabel(uint32_t label);
    void ResetCallStacks();
    int RestartScenario(const char* name);
    bool CallSubScenario(const char* name);
    // The main window's LOAD and SAVE commands when the script handles them
    // ("LOADSYS", "SAVESYS"): called as a sub-scenario on the next pass.
    void SetPendingSubScenario(const char* name);

    void SetRunEnabled(bool on) { runEnabled_ = on ? 1 : 0; }
    bool IsRunEnabled() const { return runEnabled_ != 0; }
    uint32_t GetPassTime() const { return passTime_; }

    // Skip and auto state.
    bool IsTextSpeedOn() const { return textSpeed_ != 0; }
    void SetTextSpeed(bool on) { textSpeed_ = on ? 1 : 0; }
    bool IsSkipping(bool ignoreKey) const;
    void SetSkip(int on);
    // The Ctrl-skip byte: set while the Ctrl key skip is held.
    bool IsKeySkip() const { return keySkip_ != 0; }
    void SetKeySkip(int on);
    // Clears only the Ctrl-skip byte (the main window does this when Ctrl is up).
    void ClearKeySkipByte() { keySkip_ = 0; }
    bool IsShiftSkip() const { return shiftSkip_ != 0; }
    void SetShiftSkip(int on);
    bool IsReadSkipActive(bool strict) const;
    void SetReadSkipBit(bool on);
    int GetSkipModeBits() const;
    void SetSkipModeBits(int bits);
    bool IsAutoMode() const { return autoMode_ != 0; }
    void SetAutoMode(bool on) { autoMode_ = on ? 1 : 0; }

    // Stores (owned here, reached through the interpreter by the rest of the game).
    CVarArray& Variables() { return *vars_; }
    CGameFlags& Flags() { return *flags_; }
    CGameFlags& ReadFlags() { return *readFlags_; }
    CBitFlags& ReadBlocks() { return *readBlocks_; }
    void SetVariable(int index, int value);

    // Inspection for tests and tools.
    int GetVariable(int index) const;
    uint32_t GetProgramCounter() const { return pc_; }
    const std::string& GetScenarioName() const { return scenarioName_; }
    int GetGosubDepth() const { return gosubDepth_; }
    int GetSubScenarioDepth() const { return subDepth_; }
    // CP932 text of the last message the interpreter showed (empty when none).
    const std::string& GetLastMessage() const { return lastMessage_; }

    // ---- sound state and the voice and music operations (script/OpSound.cpp) ----
    bool IsBgmPlaying() const { return sound_.bgmPlaying != 0; }
    // 0 none yet, 1 other, 2 wave or Ogg stream on channel 33, 4 CD-DA.
    int GetBgmSourceType() const { return sound_.bgmSource; }
    bool IsBgmLooping() const { return sound_.bgmLoop != 0; }
    void SetBgmLooping(bool on) { sound_.bgmLoop = on ? 1 : 0; }
    int GetAwaitedSeChannel() const { return sound_.awaitedSeChannel; }
    void SetAwaitedSeChannel(int channel) { sound_.awaitedSeChannel = static_cast<int8_t>(channel); }
    // 0 none, 1 playing, 2 playing and the current instruction ends when it stops.
    int GetVoiceState() const { return sound_.voiceState; }
    void SetVoiceState(int state) { sound_.voiceState = static_cast<uint8_t>(state); }
    // Channels 0..41: 0 idle, 1 loaded, 2 playing in a loop, 4 playing once.
    int GetChannelState(int channel) const;
    void SetChannelState(int channel, int state);
    // The message windows' voice escapes. LoadVoice is false when the voice cannot
    // be loaded although sound works; PlayVoice always answers true.
    bool LoadVoice(const char* name);
    bool PlayVoice(bool notAwaited);
    // ms > 0 fades the voice out; otherwise it stops at once and its buffer goes.
    void StopVoice(int ms);
    // True when either voice name is empty or both are the same: a click then
    // cuts the voice that plays.
    bool IsSameVoice() const;
    const std::string& GetVoiceName() const { return sound_.voiceName; }
    const std::string& GetKeptVoiceName() const { return sound_.keptVoiceName; }
    const std::string& GetMusicName() const { return sound_.bgmName; }
    bool IsMusicEntryOpen() const { return sound_.bgmEntryOpen != 0; }
    // The music side of the picture transitions that carry music.
    void StartBgmFadeIn(int ms, bool loop, int track);
    void StartBgmFadeOut(int ms);
    void StopCdBgm(int ms);
    // Loads every sound again after the output rate changed.
    void ReloadSounds();
    // The first run of decimal digits in the text, 0 when there is none.
    static int ParseFirstNumber(const char* text);

    // ---- message, command windows and already-read text (script/OpText.cpp) ----
    // The command windows the opcodes configure: the host's, unless a test or tool
    // installs its own (null windows are left alone).
    void SetCommandWindows(CCmdWnd* command, const std::array<CCmdTextWnd*, kCmdTextWndCount>& text);
    // The message-read flags in directory entry 62 of the save file. Loading reads
    // what the entry holds (never past the next record); saving writes them in
    // place when they still fit there, else at the end of the file, and only then
    // points the entry at them. Saving does nothing until KIDFN loaded them.
    bool LoadMessageFlags();
    bool SaveMessageFlags();
    bool WriteMessageFlags(CFile& file) const;
    bool AreMessageFlagsLoaded() const { return text_.readFlagsLoaded != 0; }
    // The KIDSET block waiting for its KIDEND.
    bool IsReadBlockPending() const { return text_.readBlockPending != 0; }
    uint32_t GetPendingReadBlock() const { return text_.pendingReadBlock; }

    // ---- the click wait (script/ClickWait.cpp) ----
    // The main window's LOAD and SAVE commands: a click wait or CLK in progress
    // ends at once, otherwise the next CLK does.
    void RequestSkipClick();
    // The next click wait first waits for the left button to be up, so that the
    // click which answered a question does not also end it.
    void SetWaitForRelease() { click_.releasePending = 1; }
    // Forgets the click wait's press states (the last system screen closed).
    void ClearClickInputs() { click_.mouseInput = click_.returnInput = click_.joystickInput = 0; }
    void ClearSkipClickRequest() { click_.skipClickRequest = 0; }
    // The cursor numbers of CLKEXMCSET: manual wait, auto or voice wait, skip, unused.
    int32_t GetClickWaitCursor(int which) const {
        return which >= 0 && which < 4 ? click_.cursors[which] : 0;
    }
    // When the running auto-advance wait ends (also the deadline of ATIMES).
    uint32_t GetWaitDeadline() const { return waitDeadline_; }
    // The auto-advance wait for a page: 20 ms steps, one per two characters per
    // speed unit, plus one; none at speed 0.
    static uint32_t AutoWaitDuration(int32_t pageChars, uint32_t speed);

    // ---- system, dialog and timer opcodes (script/OpSystem.cpp) ----
    // The script's time counter: TIMERSET starts it at a value, it advances with
    // real time except while paused (the window in the background).
    void StartTimeCounter(uint32_t value);
    void StopTimeCounter() { system_.counterRunning = 0; }
    uint32_t GetTimeCounter();
    void PauseTimeCounter(bool pause);
    bool IsTimeCounterRunning() const { return system_.counterRunning != 0; }
    // The answer of MSGBOX into its variable; the instruction ends.
    void SetResultAndEnd(int answer);
    bool IsBacklogAllowed() const;
    void SetBacklogAllowed(bool on);
    // The extra flag and variable areas' element counts (EXA, read at start-up).
    uint32_t GetExtraFlagCount() const { return system_.extraFlagCount; }
    uint32_t GetExtraVarCount() const { return system_.extraVarCount; }

    // ---- the script's option pages (script/OpDialog.cpp) ----
    // The five page descriptions the option-page instructions build; the settings
    // sheet shows them. The interpreter owns them.
    DialogPages& GetDialogPages() { return dialogPages_; }
    const DialogPages& GetDialogPages() const { return dialogPages_; }
    // The control a page description holds at a place, as a load needs it.
    bool LookupOptionControl(int page, int group, int item, OptionControlRef& out) const;

    // ---- save slots (script/SaveSlots.cpp) ----
    // Where a load finds the option-page controls (the interpreter's own pages
    // unless a test installs another lookup).
    void SetOptionControlLookup(OptionControlLookup lookup) { slots_.optionControls = std::move(lookup); }
    // Save slots 0..59 of the save file. A failure shows its message and leaves the
    // running game as it was.
    bool SaveToSlot(int slot, int thumbnailSource = -1);
    // Reads the slot and restarts the script at "LOAD", keeping the call stacks.
    bool LoadFromSlot(int slot);
    // The slot's record into the running game without restarting the script (the
    // save/load sheet restarts it itself); the same checks and messages.
    bool ApplySlotRecord(int slot);
    // The same, and every message window's text and choices close and a click wait
    // ends (the load screen and the quick load).
    bool LoadSlotAndRefresh(int slot);
    // File offset of a section of slot 0..60's record: 1 and 2 the time, 4 the
    // thumbnail, 3 the GameInfo, 6 the flags, 7 the variables; 0 for an empty slot.
    uint32_t GetSlotSectionOffset(int slot, int section) const;
    // The newest of slots 0..49 (ties go to the lower slot), or -1.
    int FindLatestSaveSlot() const;
    void StoreLatestSlot(int variable);
    // Bits of a slot's saved flags into flags (target 0) or variables (target 1).
    void CopySlotFlags(int destFirst, int slot, int sourceFirst, int count, int target);
    void CopySlotVariables(int destFirst, int slot, int sourceFirst, int count);
    // 1 or 0 per slot used, into variables (target != 0) or flags (target 0).
    void StoreSlotUsage(int destFirst, int firstSlot, int count, int target);
    // The stored option values of the system block into the variables of the
    // option-page controls.
    void ApplyStoredOptions();

    void SetGameInfo(const GameInfo* info);
    void GetGameInfo(GameInfo* out) const;
    void SetGameInfoTitle(const char* text);
    void SetGameInfoExcerpt(const char* text);
    // Slot -1 is the running game (the present time for ReadSlotTime).
    bool ReadSlotGameInfo(int slot, GameInfo* out) const;
    bool ReadSlotTime(int slot, SYSTEMTIME* out) const;

private:
    using Handler = OpResult (CScriptVM::*)();
    struct SubScenarioEntry {
        std::string name;
        uint32_t resume = 0;
    };
    // The one opcode table (script/OpcodeTable.h) names the handlers; dispatch goes
    // through a 256-entry array built once from its rows.
    friend struct OpcodeRow;
    friend class OpcodeTable;
    static const std::array<Handler, 256>& HandlerTable();

    CScriptVM(std::unique_ptr<CScriptHost> owned, CScriptHost* borrowed,
              std::unique_ptr<ScenarioSource> source, bool openArchive);

    // Operand readers: bounded by the instruction end, reading 0 past it.
    uint8_t ReadByte();
    uint16_t ReadWord();
    uint32_t ReadDword();
    int ReadValue();
    uint32_t ReadRawValue() { return ReadDword(); }
    std::string ReadName() { return ReadBoundedName(14); }
    std::string ReadLongName() { return ReadBoundedName(29); }
    std::string ReadLine(size_t maxCount = 255);
    bool ReadLineInto(char* buffer, size_t size);
    size_t PeekLineLength() const;
    uint8_t ByteAt(uint32_t offset) const { return offset < code_.size() ? code_[offset] : 0; }
    // The next byte without consuming it; `past` when the instruction has ended.
    int PeekByte(int past) const;
    bool AtInstructionEnd() const { return pc_ >= instrEnd_; }
    std::string ReadBoundedName(size_t bufferSize);
    uint32_t NextInstruction() const { return instrStart_ + instrLength_; }

    // Fatal script error: shows the message, sets the stop flag.
    void Fatal(const std::string& cp932Text, unsigned style);
    void ShowMessage(const std::string& cp932Text, unsigned style);
    bool JumpToOffset(uint32_t offset);
    bool PushGosub(uint32_t returnOffset);
    bool PushSubScenario(uint32_t resume);
    bool AnyScreenOpen() const;
    int PollClickWait();
    // The host's sound channels and VRAM (null when there are none).
    CDSoundMgr* Channels() const { return host_->SoundChannels(); }
    CVramManager* Vram() const { return host_->Vram(); }
    GameAppSettings& Settings() const { return host_->Settings(); }
    CSystemDataFile& SaveFile() const { return host_->SaveFile(); }

    // ---- control flow (script/OpControl.cpp) ----
    OpResult OpLS();
    OpResult OpLSBS();
    OpResult OpSRET();
    OpResult OpJP();
    OpResult OpJS();
    OpResult OpRT();
    OpResult OpONJP();
    OpResult OpONJS();
    OpResult OnJump(bool gosub);
    OpResult OpCHILD();
    void RunChildProgram(const std::string& name);
    OpResult OpURL();
    // ---- flags and variables (script/OpFlagVar.cpp) ----
    OpResult OpFLN();
    OpResult OpSK();
    OpResult OpSKS();
    OpResult OpHF();
    OpResult OpHN();
    OpResult TestFlagAndJump(int mode);
    OpResult OpFT();
    OpResult OpSP();
    OpResult OpHP();
    OpResult OpHXP();
    OpResult TestPatternAndJump(bool readMode);
    OpResult OpHLN();
    OpResult OpHS();
    OpResult OpHINC();
    OpResult OpHDEC();
    OpResult OpCALC();
    OpResult OpHSG();
    OpResult OpHT();
    OpResult OpIF();
    // 0xFF ends its instruction at once, so a script using it keeps running.
    OpResult OpEndAtOnce();

    // ---- graphics (script/OpGraphics.cpp) ----
    OpResult OpVSET();
    OpResult OpGN();
    OpResult OpGF();
    OpResult OpGC();
    OpResult OpGI();
    OpResult OpGO();
    OpResult OpGL();
    OpResult OpGP();
    OpResult OpGB();
    OpResult OpGPB();
    OpResult OpGPJ();
    OpResult OpPR();
    OpResult OpGASTART();
    OpResult OpGASTOP();
    OpResult OpGPI();
    OpResult OpGPO();
    OpResult OpGGE();
    OpResult OpGPE();
    OpResult OpGSCRL();
    OpResult OpGV();
    OpResult OpGAL();
    OpResult OpGAOPEN();
    OpResult OpGASET();
    OpResult OpGAPOS();
    OpResult OpGACLOSE();
    OpResult OpGADELETE();
    OpResult OpSGL();
    // The eight values of GP, GPI and GPO, then the transition parameters their
    // mode carries (two for 15..18, four for 28 and 29).
    void ReadGraphicsArgs(int values[8]);
    void ReadTransitionParams(int mode, int params[4]);
    void RunTransition(int mode, const int a[8], const int p[4]);
    bool MusicStillFading(int direction);
    // The screen effect an opcode started keeps its instruction in progress: each
    // pass polls it (ContinueOp), skips it while Ctrl or Shift is held, and once it
    // is over runs what the opcode does after it, then ends the instruction.
    // kWindowEnds: the main window's update ends the instruction (GO with music).
    enum class EffectFollowUp : uint8_t { kEnd, kMusicFadeIn, kMusicFadeOut, kWindowEnds };
    void AwaitEffect(EffectFollowUp followUp = EffectFollowUp::kEnd, int musicMs = 0);
    int PollEffectWait(uint32_t now);
    struct EffectWait {
        bool active = false;
        bool effectOver = false;
        int op = 0;  // the opcode whose instruction waits
        EffectFollowUp followUp = EffectFollowUp::kEnd;
        int musicMs = 0;
        uint32_t musicDeadline = 0;
    };

    // ---- sound, music, CD and movie (script/OpSound.cpp) ----
    OpResult OpML();
    OpResult OpMP();
    OpResult OpMF();
    OpResult OpMS();
    OpResult OpSER();
    OpResult OpSEP();
    OpResult OpSED();
    OpResult OpPCMON();
    OpResult OpPCML();
    OpResult OpPCMS();
    OpResult OpPCMEND();
    OpResult OpSES();
    OpResult OpBGMGETPOS();
    OpResult OpSEGETPOS();
    OpResult OpPCMGETPOS();
    OpResult OpPCMCN();
    OpResult OpDAE();
    OpResult OpDAP();
    OpResult OpDAS();
    OpResult OpSETINSIDEVOL();
    OpResult OpSETSMPRATE();
    OpResult OpAVIP();
    // Steps 1 and 2 of PCMON; true when the voice started.
    bool StartVoice(bool notAwaited, bool honourCtrl);
    // Opens the music entry and loads it into channel 33; false after the message.
    bool LoadMusicEntry();
    void CloseMusicEntry();
    // Frees a sound-effect channel and loads its kept name into it again.
    void LoadEffect(int channel);
    void StorePosition(uint32_t position);
    // Loads an entry of the pack into a sound channel; false when it was opened but
    // did not load (a missing entry is reported by the pack itself).
    bool LoadFromPack(CPackFile* pack, const std::string& name, int channel, bool* opened);
    void SetMixerLine(int line, uint8_t level);
    void ApplyMusicMutes();
    void PlayCdTrack(CCDAudio* cd, int track, bool loop, int fadeMs);

    // ---- message windows, command windows, already-read text (script/OpText.cpp) ----
    OpResult OpCW();
    OpResult OpCP();
    OpResult OpCIR();
    OpResult OpCPS();
    OpResult OpCIP();
    OpResult OpCSET();
    OpResult OpCWO();
    OpResult OpCWC();
    OpResult OpCC();
    OpResult OpCRESET();
    OpResult OpCRND();
    OpResult OpCTEXT();
    OpResult OpWS();
    OpResult OpWP();
    OpResult OpWL();
    OpResult OpWW();
    OpResult OpCN();
    OpResult OpCNS();
    OpResult OpPF();
    OpResult OpPB();
    OpResult OpPJ();
    OpResult OpWO();
    OpResult OpWC();
    OpResult OpPM();
    OpResult OpPMP();
    OpResult OpWSH();
    OpResult OpWSS();
    OpResult OpMPM();
    OpResult OpVOC();
    OpResult OpSetDefaultSpeaker();
    OpResult OpSETFONTSTYLE();
    OpResult OpSETFONTCOLOR();
    OpResult OpKIDCLR();
    OpResult OpKIDMOJI();
    OpResult OpKIDPAGE();
    OpResult OpKIDSET();
    OpResult OpKIDEND();
    OpResult OpKIDFN();
    OpResult OpKIDHABA();
    OpResult OpKIDSCAN();
    OpResult OpSETFACEPOS();
    OpResult OpSETKIDWNDPUTPOS();
    OpResult OpSETMESWNDPUTPOS();
    // Window byte w: text command window w below 5, else the command window.
    CCmdWnd* CommandWindow(uint8_t w) const;
    CCmdTextWnd* TextCommandWindow(uint8_t w) const;
    // The text of PM and PMP: the bytes passed (one less than follows the window
    // byte), bounded by what the instruction holds.
    OpResult PutMessage(uint8_t w);
    uint32_t InlineTextBytes() const;
    uint32_t BytesLeft() const { return instrEnd_ > pc_ ? instrEnd_ - pc_ : 0; }
    uint32_t ReadColour();
    // The rectangle of SETKIDWNDPUTPOS and SETMESWNDPUTPOS, held to the screen.
    void ReadScreenRect(int32_t rect[4]);
    // The slide of WO and WC, shortened by the effect speed.
    int32_t SlideDuration() const;

    // ---- input and the click wait (script/OpInput.cpp, script/ClickWait.cpp) ----
    OpResult OpIM();
    OpResult OpIC();
    OpResult OpIMS();
    OpResult OpIXY();
    OpResult OpIH();
    OpResult OpIG();
    OpResult OpIGINIT();
    OpResult OpIGRELEASE();
    OpResult OpIHK();
    OpResult OpIHKDEF();
    OpResult OpIHGL();
    OpResult OpIHGC();
    OpResult OpIHGP();
    OpResult OpCLK();
    OpResult OpIGN();
    OpResult OpCLKEXMCSET();
    void StartClickWait(uint8_t mode);
    void EndClickWait();
    bool ShouldSkipWait() const;
    void StartAutoTimer(uint32_t now);
    // Auto mode: the auto wait with a new timer, or the voice wait while a voice plays.
    void EnterAutoOrVoiceWait(uint32_t now);
    bool TestClickRelease();
    // Forgets every press so far (the input states and the platform's press latches).
    void ResetClickInputs();
    bool PollVoiceWait();
    bool PollAutoWait(uint32_t now);
    bool PollClickOnlyWait();
    // The click of a wait once the button that was down when it began is up.
    bool PollClickAfterRelease();
    // Voice-only mode: the voice carries the lines and their text is not shown.
    bool VoiceOnlyMode() const;

    // ---- system, dialog and timer opcodes (script/OpSystem.cpp) ----
    OpResult OpMSGBOX();
    OpResult OpTITLE();
    // Replaces a data archive; a name that is not plain or an archive that cannot be
    // used ends the game with its message.
    OpResult OpCNF();
    OpResult OpATIMES();
    OpResult OpAWAIT();
    OpResult OpPPF();
    OpResult OpSVF();
    // Opens the save screen (kinds 0 and 2) or the load screen (1 and 3).
    OpResult OpOPSL();
    // Opens the options screen; the script goes on once it has closed.
    OpResult OpOPPROP();
    OpResult OpSETGAMEINFO();
    OpResult OpTIMERSET();
    OpResult OpTIMEREND();
    OpResult OpTIMERGET();
    OpResult OpGRPOUT();

    // ---- the script's option pages (script/OpDialog.cpp) ----
    OpResult OpTAGSET();
    OpResult OpFRAMESET();
    OpResult OpRBSET();
    OpResult OpCBSET();
    OpResult OpSLDRSET();
    OpResult OpDISABLE();
    OpResult OpENABLE();
    // RBSET and CBSET: the defined group of a defined page, else null.
    CSetGroup* DefinedGroup(uint8_t page, uint8_t group) const;
    OpResult DefineButton(uint8_t kind);
    OpResult SetControlEnabled(bool on);
    int32_t& StoredOption(int page, int group, int item) const;

    // ---- system settings and the extra areas (script/OpSettings.cpp) ----
    OpResult OpSTS();
    OpResult OpSTC();
    OpResult OpSCP();
    OpResult OpSSP();
    OpResult OpES();
    OpResult OpEC();
    OpResult OpEXA();
    OpResult OpEXS();
    OpResult OpEXC();
    void ReadExtraAreaCounts();
    // The elements an EXS or EXC moves: false when there are none (no area, a
    // position outside it, nothing to move) or the kind is neither flags nor
    // variables, which shows `failure`.
    bool ExtraAreaRange(int32_t position, int32_t count, uint8_t kind, const char* failure, int32_t first,
                        int32_t* last);
    void WriteExtraArea(int32_t position, int32_t first, int32_t count, uint8_t kind);
    void ReadExtraArea(int32_t position, int32_t first, int32_t count, uint8_t kind);
    // Writes bytes as a new record of the entry (placed where no record lies,
    // flushed, then the entry switched to it); false on any failure.
    bool PlaceExtraRecord(int entry, const std::vector<uint8_t>& bytes);

    // ---- save slots and the EXT opcode (script/SaveSlots.cpp, script/OpEXT.cpp) ----
    struct SlotData {
        GameInfo info{};
        std::vector<uint8_t> flagBytes;
        std::vector<int32_t> variables;
    };
    // The slot's GameInfo, flags and variables (the whole record checked against
    // the file first); false for an empty slot or a record the file cannot hold.
    bool ReadSlotData(int slot, SlotData& out) const;
    // Reads exactly `size` bytes at `offset` of the save file.
    bool ReadSaveFile(uint64_t offset, void* buffer, uint64_t size) const;
    // The offset of slot's record when its first `bytes` bytes lie in the file, else 0.
    uint32_t SlotRecordOffset(int slot, int64_t bytes) const;
    bool WriteSlotRecord(int slot, int thumbnailSource);
    OpResult OpEXT();
    void ExtSave();
    void ExtLoad();
    void ExtSlotData();
    void ExtSlotTime();
    void ExtDrawSlotInfo();
    void ExtSetTextLayout();
    void ExtSetScreenKind();
    void ExtSetScreenStrings();

    std::unique_ptr<CScriptHost> ownedHost_;
    CScriptHost* host_;
    std::unique_ptr<ScenarioSource> source_;
    std::string startScenario_ = "START";

    uint32_t stopFlag_ = 0;
    uint8_t endReached_ = 0;
    uint8_t pcSet_ = 0;
    std::vector<uint32_t> labels_;
    std::vector<uint8_t> code_;
    uint32_t codeLength_ = 0;  // bytes of code before the zero tail
    uint32_t pc_ = 0;
    uint32_t instrStart_ = 0;
    uint32_t instrLength_ = 0;
    uint32_t instrEnd_ = 0;
    int waitState_ = kWaitStartPending;
    std::string scenarioName_;
    std::vector<uint32_t> gosub_;
    uint16_t gosubDepth_ = 0;
    std::array<SubScenarioEntry, kSubScenarioDepthMax> subStack_;
    uint8_t subDepth_ = 0;
    uint32_t passTime_ = 0;
    uint32_t waitDeadline_ = 0;
    uint8_t subPending_ = 0;
    std::string subPendingName_;
    uint8_t runEnabled_ = 1;

    uint8_t textSpeed_ = 1;
    uint8_t messageSkip_ = 0;
    uint8_t autoMode_ = 0;
    uint8_t keySkip_ = 0;
    uint8_t shiftSkip_ = 0;
    uint8_t skipBits_ = 0;

    SoundOpState sound_;
    TextOpState text_;
    ClickWaitState click_;
    SaveSlotState slots_;
    EffectWait effectWait_;
    SystemOpState system_;
    DialogPages dialogPages_;

    std::unique_ptr<CVarArray> vars_;
    std::unique_ptr<CGameFlags> flags_;
    std::unique_ptr<CGameFlags> readFlags_;
    std::unique_ptr<CBitFlags> readBlocks_;

    std::string lastMessage_;
};
