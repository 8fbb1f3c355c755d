// A message window proper: the typing engine over the compiled text stream that
// PM and PMP hand it. It types the text character by character at the message
// speed into the text layer, wraps lines, waits for clicks, breaks pages, draws
// names, numbers and faces, starts voices, records which text has been read, logs
// what it shows into the backlog and, at the end of the stream, ends the waiting
// instruction and hands an excerpt of the message on for the save slots.
//
// The interpreter runs nothing else while a window types: the instruction stays
// in progress until the stream ends (or code 5 closes the window).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Types.h"
#include "textwnd/MsgWndLog.h"
#include "textwnd/TextStream.h"

class CMsgWndHost;
class CMsgWndScript;
class CMsgWndTextHost;

class CMsgWnd : public CMsgWndLog {
public:
    static constexpr int kCharacterCount = 255;  // voice-prefix lists, one per character
    static constexpr size_t kVoiceNameChars = 12;
    static constexpr size_t kExcerptBytes = 79;
    static constexpr size_t kStringBufferBytes = 256;
    // A drawn piece of a run is held to this many bytes (its buffer is 128 bytes).
    static constexpr size_t kRunBytes = 126;

    enum Mode : uint8_t { kModeClosed = 0, kModeText = 1, kModeChoice = 2 };
    enum ModeBit : uint8_t { kModeBitText = 1, kModeBitChoice = 2 };
    enum SubMode : uint8_t { kReadingCodes = 0, kInRun = 1, kTypingBuffer = 2 };
    enum State : uint8_t { kIdle = 0, kTyping = 1, kWaitClick = 2, kMultiTyping = 3, kMultiWait = 4 };

    // The hosts are never null; they outlive the window.
    CMsgWnd(CMsgWndHost* host, CMsgWndTextHost* textHost);
    ~CMsgWnd() override;

    // ---- text mode ----
    void PutMessage(const uint8_t* stream, int32_t length);
    void OpenText();
    void CloseText();
    void StopTyping();
    void Update();
    // How many ms from now the next Update is needed (kNoWake: only input or the
    // script moves the window on).
    uint32_t UpdateWakeDelay() const;

    // ---- input (screen points of the 640x480 picture) ----
    int OnLButtonDown(uint32_t flags, int32_t sx, int32_t sy);
    void OnLButtonUp(uint32_t flags, int32_t sx, int32_t sy);
    void OnMouseMove(uint32_t flags, int32_t sx, int32_t sy);
    void OnKeyUp(uint32_t key);
    void OnKeyDown(uint32_t key);

    int32_t GetFontSize() const { return fontSize; }
    void ShowFace(int32_t id, bool repaint);
    void ClearTextLayer();
    void ClearAndRedraw();

    void AddVoicePrefix(int32_t character, const char* prefix);
    void FreeVoicePrefixes(int32_t character);
    bool IsVoiceEnabledFor(const char* voiceName) const;

    // The already-read test of code 8 and the character count of a drawn piece.
    void TestAndSetRead(uint32_t valueWord);
    static uint32_t CountChars(std::string_view text);

    // The message area (see CMsgWndSet::SetMessageRect and LoadParts).
    void SetMessageRect(int32_t left, int32_t top, int32_t right, int32_t bottom);

    // ---- choices, slides and multi-line display (MsgWndChoice.cpp) ----
    void OpenChoice(int32_t count, int32_t optionBits);
    void CloseChoice();
    void SetChoiceItem(int32_t i, const char* text, int32_t ix, int32_t iy, int32_t w, int32_t h);
    void ClearChoices();
    void ShuffleChoices();
    void AddLabel(const char* text, int32_t lx, int32_t ly, int32_t w, int32_t h, plat::COLORREF colour1,
                  plat::COLORREF colour2);
    void ChoiceInput(int32_t variable, int32_t choiceMode);
    void SetChoiceColours(const plat::COLORREF colours[6]);
    void OpenTextSliding(int32_t duration);
    void CloseTextSliding(int32_t duration);
    void SlideShowHide(int32_t hide);
    void StartMultiLine(const uint8_t* stream, int32_t length);
    void SetMultiLineStream(const uint8_t* stream, int32_t length, int32_t line);

    // The item whose rectangle holds a screen point (active items only), or the
    // item count when none does.
    int32_t ChoiceFromPoint(plat::POINT screenPoint) const;
    // The item an arrow key (37..40) moves the highlight to from item `current`
    // (-1 = nothing highlighted).
    int32_t NearestChoice(int32_t current, uint32_t key) const;
    void DrawChoiceItem(int32_t i, bool hover);

    // ---- inspection ----
    uint8_t GetMode() const { return mode; }
    uint8_t GetState() const { return state; }
    const std::string& GetExcerpt() const { return excerpt; }
    const char* GetVoiceName() const { return voiceName; }

    // Fields in their declaration order.
    plat::RECT dirtyRegion{};  // the bounding box of what this tick drew
    uint8_t mode = kModeClosed;
    uint8_t modeBits = 0;
    uint8_t subMode = kReadingCodes;
    uint8_t state = kIdle;
    int32_t delayRemaining = 0;
    int32_t messageSpeed = 16;
    int32_t delayOn = 1;
    uint32_t lastTickTime = 0;
    int32_t cursorX = 0, cursorY = 0;
    plat::RECT textRect{};
    int32_t lineStart = 0;
    std::vector<uint8_t> stream;  // the message being typed, copied from the scenario
    textstream::TextStreamReader reader;
    std::string stringBuffer;  // the name or number being typed (double-byte text)
    size_t stringPos = 0;
    uint8_t clickWaitsOn = 1;
    uint32_t pageCharCount = 0;
    uint8_t logIndentPending = 0;
    plat::RECT messageRect{16, 16, 16, 16};
    uint8_t messageRectSet = 0;
    uint8_t fullRepaintPending = 0;
    int32_t speakerId = -1;
    char voiceName[kVoiceNameChars + 1] = {};
    std::string excerpt;
    std::array<std::vector<std::string>, kCharacterCount> voicePrefixes;
    uint8_t defaultCharacter = 0;
    uint8_t holdsCapture = 0;
    // Only window 0 keeps a backlog; the set turns it off for the others.
    uint8_t keepsBacklog = 1;

    // ---- multi-line display ----
    static constexpr int kLineCount = 32;
    static constexpr int kPreamble = kLineCount;  // the preamble's stream index
    enum LineState : uint8_t { kLineCodes = 0, kLineRun = 1, kLineName = 2 };
    struct MultiLine {
        std::vector<uint8_t> bytes;  // copied: the scenario may be replaced meanwhile
        textstream::TextStreamReader reader;
        uint8_t state = kLineCodes;
        int32_t start = 0;  // hanging indent
        int32_t x = 0, y = 0;
        uint8_t done = 0;
        uint8_t waiting = 0;
        std::string name;  // the name being typed
        size_t namePos = 0;
        std::string log;  // shown since the last log
        bool HasBytes() const { return !reader.AtEnd() || namePos < name.size(); }
    };
    std::array<MultiLine, kLineCount + 1> lines;
    uint8_t linesStarted = 0;
    uint8_t pageBreakPending = 0;

    // ---- choices ----
    static constexpr int kChoiceCount = 32;
    static constexpr int kLabelCount = 32;
    enum ChoiceInputMode : int32_t { kChoiceOff = 0, kChoiceMouse = 1, kChoicePolled = 2 };
    enum ItemState : uint8_t { kItemNormal = 0, kItemHover = 1, kItemPressed = 2 };
    enum ChoiceColour { kNormalText, kNormalShadow, kNormalBack, kHoverText, kHoverShadow, kHoverBack };
    static constexpr int32_t kNothingChosen = -2;
    struct ChoiceItem {
        uint8_t active = 0;
        uint8_t state = kItemNormal;
        std::string text;
        plat::RECT rect{};  // window coordinates
    };
    struct ChoiceLabel {
        std::string text;
        plat::RECT rect{};
        plat::COLORREF colour = 0, shadow = 0;
    };
    int32_t choiceInputMode = kChoiceOff;
    std::array<plat::COLORREF, 6> choiceColours{plat::Rgb(255, 255, 255), 0, 0, plat::Rgb(255, 255, 0), 0, 0};
    std::array<ChoiceItem, kChoiceCount> items;
    uint8_t itemCount = 0;
    uint8_t itemsDrawn = 0, centred = 0, highlightBar = 0;
    std::array<ChoiceLabel, kLabelCount> labels;
    uint32_t labelCount = 0;
    int32_t chosen = kNothingChosen;
    int32_t pressed = -1;
    int32_t resultVariable = 0;

protected:
    void ReleaseHeldCapture() override;

private:
    // What a step of typing leaves: go on in this tick, or the tick ends.
    enum class Step { kContinue, kEndTick };

    CMsgWndScript& Script() const;
    // The player's voice switch of a character (system block).
    bool VoiceOn(int character) const;
    uint32_t Now() const;
    bool IsInstantText() const;
    bool IsSkipRequested() const;
    bool IsOpenAndShown() const { return frameOpen && shown; }
    // Only an open window takes the clicks that end a wait: a closed one that
    // waited would hold the interpreter for good.
    bool CanBeClicked() const { return frameOpen != 0; }

    // While a typing or line delay of the game clock runs, counts `now` off it; false once
    // it has run out.
    bool DelayRunning(uint32_t now);
    void UpdateTyping();
    void UpdateWaitClick();
    Step ReadCode(const textstream::TextItem& item);
    Step TypeRun(bool instant);
    Step TypeStringBuffer(bool instant);
    // Lays a run out at once while the window is closed.
    Step SkipTextRun();
    void EndOfStream();

    // A piece of text drawn at (x, y): counted, logged, drawn, made dirty.
    void DrawTextRun(int32_t atX, int32_t atY, std::string_view text);
    void AppendExcerpt(std::string_view text);
    // The wrap test before a character: it does not fit, and a new line would help.
    bool MustWrap() const;
    // 1 when the page is full (a wait started or the page broke).
    int NewLine();
    void PageBreak();
    void EnterWaitClick();
    void AdvanceAfterWait();
    void MakeTextRectIfEmpty();
    void ResetTextRect();

    void TypeCharName(uint8_t slot);
    void TypeNumberVariable(uint16_t variable, uint8_t width, bool zeroPad);
    void StartVoice(const std::string& name);

    bool IsLogging() const;
    void LogText(std::string_view text);
    void LogNewLine();
    void LogPageBreak();
    void IndentLog();
    // The character whose voice prefix starts the voice name, else the default one.
    uint8_t CharacterForVoice() const;

    void AddDirty(const plat::RECT& rect);
    void ReleaseCapture();

    // Choice handling of closing and of the input.
    void DrawChoices();
    void RedrawChoices();
    // Choice input off and no items.
    void DropChoiceItems();
    // Frame and panel closed, cleared, back to the home position.
    void CloseWindow();
    void ChoiceLButtonDown(plat::POINT point);
    void ChoiceLButtonUp(plat::POINT point);
    void ChoiceMouseMove(plat::POINT point);
    void ChoiceKeyUp(uint32_t key);
    void UpdateSlide();
    void StartSlide(int32_t toY, int32_t duration, uint8_t closeAfter, uint8_t hideKind);
    void ChoiceTextPos(const plat::RECT& rect, std::string_view text, int32_t* tx, int32_t* ty) const;
    plat::RECT ItemBackRect(int32_t i) const;
    // Sets item states from a predicate, drawing and repainting each change; the
    // change of the hover count.
    int SetItemStates(int32_t target);
    int32_t FirstHighlighted() const;

    void UpdateMultiLine();
    void UpdateMultiLineWait();
    Step RunMultiLinePreamble();
    // Serves line i once; true when its state changed.
    bool RunMultiLineStream(int i);
    bool TypeLine(int i);
    void DrawLineRun(int i, std::string_view text);
    void LogMultiLine();
    void ResumeMultiLine();
    void ClearLines();

    CMsgWndTextHost* textHost;
};
