// The virtual VRAM: 128 numbered picture slots that the script fills, copies
// between and displays. One slot is shown in the 640x480 window through a back
// buffer, with the message windows drawn over it. The manager owns the message
// windows through their interface (graphics/MsgWndOverlay.h); whoever makes the
// manager makes them and hands them in.
//
// Paints go into a drawing context on any 32-bit bitmap (the window image, a
// pop-up's own, or a test's), so the manager works without a window. Repaints go
// out through the repaint handler the main window installs (its
// InvalidateAndUpdate without erasing).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "graphics/GadAnimPlayer.h"
#include "graphics/MsgWndOverlay.h"
#include "graphics/ScreenEffect.h"
#include "io/GameAppSettings.h"
#include "platform/Types.h"
#include "platform/gfx/DC.h"
#include "platform/gfx/Font.h"

class CSurface;
class CGfxPackFile;
class CPackFile;
struct CLogEntry;

class CVramManager {
public:
    static constexpr int kSlotCount = 128;
    static constexpr int32_t kScreenWidth = plat::kScreenWidth;
    static constexpr int32_t kScreenHeight = plat::kScreenHeight;
    // Thumbnails of saved games: 96x72 pixels of three bytes, stored after the
    // 16-byte save time and the 40-byte bitmap header of the slot's record.
    static constexpr int32_t kThumbWidth = 96;
    static constexpr int32_t kThumbHeight = 72;
    static constexpr int64_t kThumbPixelOffset = 56;
    // The picture slots together hold at most this many bytes of colour (the pixels
    // times their bytes per pixel): more than three times 128 full-screen slots. A
    // VSET or GL that would go beyond it is refused, as a side above 16384 is.
    static constexpr int64_t kSlotBudgetBytes = int64_t(512) << 20;

    // Reads `size` bytes of save slot `saveSlot`'s record starting `offset` bytes
    // into it; false when the slot has no record or the read is short.
    using SaveRecordReader = std::function<bool(int32_t saveSlot, int64_t offset, void* buffer, size_t size)>;
    // Repaints a window rectangle (window coordinates) without erasing.
    using RepaintHandler = std::function<void(const plat::RECT&)>;
    // The value of the script's variable `index` (0 for an index it lacks).
    using VariableReader = std::function<int32_t(int32_t index)>;

    CVramManager();
    virtual ~CVramManager();
    CVramManager(const CVramManager&) = delete;
    CVramManager& operator=(const CVramManager&) = delete;

    // Slots 0 and 1 and the back buffer become black 640x480 surfaces; false when
    // one cannot be made. Then `msgWnds` makes its eight windows (SetMsgWnds).
    bool Init(std::unique_ptr<CMsgWndOverlay> msgWnds = nullptr);
    // Takes the message windows and makes their eight windows; when that fails
    // (or `msgWnds` is null) they are dropped and the manager runs on without,
    // every Wnd... call then doing nothing. False when the manager has none now.
    bool SetMsgWnds(std::unique_ptr<CMsgWndOverlay> msgWnds);
    // Null while there are none.
    CMsgWndOverlay* GetMsgWnds() const { return msgWnds_.get(); }

    // Services the main window provides.
    void SetRepaintHandler(RepaintHandler handler) { repaint_ = std::move(handler); }
    void SetGfxPack(CGfxPackFile* pack) { gfxPack_ = pack; }
    void SetSaveRecordReader(SaveRecordReader reader) { saveReader_ = std::move(reader); }
    // The font-table row every text drawn into pictures is made in; not owned.
    // Until one is given, the table's first row as the application sets it up.
    void SetFontEntry(const FontEntry* entry) { fontEntry_ = entry; }

    // Per-pass work: the running animations, and the frame of the running screen
    // effect for `now` (presented through the repaint handler).
    void TickAnimations(int32_t ticks, uint32_t now);
    // An animation runs: the 17 ms ticks matter.
    bool AnimationsRunning() const;
    void TickEffects(uint32_t now);
    // Drops running screen effects without their final picture, repaint or end
    // (after a load): 1 the effect, 2 also the scroll view, 3 also the quake, 255 all.
    void StopEffect(int32_t which);

    // ---- running screen effects (begin) ----
    // Every fade, transition, rule transition, crossfade, scroll view and quake is
    // started by its call below and runs one frame per TickEffects. The owner keeps
    // the instruction that asked for it in progress while IsEffectRunning(), and
    // learns which one ended from TakeFinishedEffect(). One runs at a time: a new
    // one first finishes the old on its final picture.
    // Until the owner turns this on, every effect ends on its final picture as it
    // starts (and the scroll view and quake answer false), for an owner that does
    // not keep instructions in progress.
    void SetEffectsFrameByFrame(bool on) { effectsFrameByFrame_ = on; }
    bool IsEffectRunning() const { return effect_ != nullptr; }
    EffectKind CurrentEffect() const { return effect_ ? effect_->Kind() : EffectKind::kNone; }
    // The effect that ended since the last call (kNone when none), then cleared.
    EffectKind TakeFinishedEffect() { return std::exchange(finishedEffect_, EffectKind::kNone); }
    // The player asked to skip (Ctrl, Shift, a click or Return after a release):
    // a skippable effect ends on its final picture. False when nothing ended.
    bool SkipEffect();
    // Ends any running effect on its final picture at once (closing, skip mode).
    void FinishEffect();
    // Transition durations are scaled by the effect speed (0..100).
    void SetEffectSpeed(int32_t speed) { effectSpeed_ = speed; }
    int32_t EffectSpeed() const { return effectSpeed_; }
    // (100 - speed) x duration / 100, speed held to 0..100, truncated towards zero.
    static int32_t ScaleEffectDuration(int32_t duration, int32_t speed);
    // Draws the overlay of a fade or crossfade over window rectangle `update`.
    void PaintOverlay(plat::DC* dc, const plat::RECT& update);
    // An effect's frame surface becomes the overlay over window rectangle `rect`; the
    // manager owns it from here on and the previous overlay goes.
    void SetOverlay(CSurface* surface, const plat::RECT& rect);
    // An effect is done with its frame surface: it stops being the overlay, if it
    // is, and is deleted.
    void DropOverlay(CSurface* surface);
    void PresentWindowRect(const plat::RECT& windowRect) { Repaint(windowRect); }
    // Draws the message windows over `target` (window rectangle `source` at `at`).
    void DrawMessageWindows(CSurface* target, plat::POINT at, const plat::RECT& source);
    // The rule transitions' masks come from this pack ("DATA").
    void SetDataPack(CPackFile* pack) { dataPack_ = pack; }
    CPackFile* DataPack() const { return dataPack_; }
    CGfxPackFile* GfxPack() const { return gfxPack_; }
    // The system screens' picture of the game, target of the crossfades.
    using SnapshotProvider = std::function<CSurface*()>;
    void SetSnapshotProvider(SnapshotProvider provider) { snapshot_ = std::move(provider); }
    CSurface* GetSnapshotSurface() const { return snapshot_ ? snapshot_() : nullptr; }
    // Crossfades of the system screens into the snapshot surface. Keep `src` (and
    // every picture of a full-screen fade) alive and unchanged until the fade is over.
    void CrossfadeRect(const CSurface* src, int32_t sx, int32_t sy, int32_t width, int32_t height, int32_t dx,
                       int32_t dy, int32_t duration);
    void CrossfadeFullScreen(CSurface* const* pictures, const int32_t* durations, int32_t count);
    // Mouse input of the scroll view, while scrollActive (client coordinates).
    void OnScrollLButtonDown(plat::POINT point);
    void OnScrollRButtonDown();
    void OnScrollMouseMove(uint32_t keyFlags, plat::POINT point);
    // ---- running screen effects (end) ----

    // Painting. `update` is in window coordinates; null paints everything.
    void OnPaint(plat::DC* dc, const plat::RECT* update);
    void Compose(plat::DC* dc, const plat::RECT& source, plat::POINT dest);
    // Paints window rectangle `rect` of the game picture (without message
    // windows) into `dc` at (dx, dy).
    void PaintRect(const plat::RECT& rect, plat::DC* dc, int32_t dx, int32_t dy);

    CSurface* GetDisplaySurface() const;
    CSurface* GetSlot(int32_t slot) const;  // slot mod 128; null for negative or empty
    // Colour bytes all slots hold now (counted against kSlotBudgetBytes).
    int64_t GetSlotBytes() const;

    // Slot operations of the script.
    bool SetupSlot(int32_t slot, int32_t width, int32_t height);
    void DisplaySlot(int32_t slot, int32_t x, int32_t y);
    void DisplayOff();
    void ClearSlot(int32_t slot, uint8_t r, uint8_t g, uint8_t b);
    plat::RECT CopyIntoSlot(int32_t slot, plat::POINT dest, const CSurface& source,
                            const plat::RECT& srcRect);
    void CopySlot(int32_t src, int32_t sx, int32_t sy, int32_t width, int32_t height, int32_t dst, int32_t dx,
                  int32_t dy);
    void CopySlotTransparent(int32_t src, int32_t sx, int32_t sy, int32_t width, int32_t height, int32_t dst,
                             int32_t dx, int32_t dy);
    bool ZoomCopy(int32_t mode, int32_t src, int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1, int32_t dst,
                  int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1);
    void CopySurfaceToSlot(int32_t slot, plat::POINT dest, const CSurface& source, const plat::RECT& srcRect);
    bool LoadImageToSlot(int32_t slot, const char* name);
    bool LoadSaveThumbnailToSlot(int32_t saveSlot, int32_t vramSlot, int32_t x, int32_t y);
    // A copy of what the window shows (at least 640x480), owned by the caller.
    CSurface* CaptureScreen();
    // --- thumbnails (begin) ---
    // The 96x72 picture of a saved game into `buffer` (20736 bytes: rows of 96
    // blue, green, red pixels, top row first). Slot -1 is the displayed slot.
    // Black when the display is off or the slot is empty (or negative).
    void GrabThumbnail(uint8_t* buffer, int32_t slot);
    void ThumbnailFromSurface(uint8_t* buffer, const CSurface* surface);
    // --- thumbnails (end) ---

    // Fills, blended copies and the slot side of the animations.
    void FillRect(int32_t slot, uint8_t r, uint8_t g, uint8_t b, int32_t x, int32_t y, int32_t width,
                  int32_t height, bool remask);
    void BlendCopy(int32_t src, int32_t sx, int32_t sy, int32_t width, int32_t height, int32_t dst,
                   int32_t dx, int32_t dy, int32_t alpha);
    void BlendCopyTransparent(int32_t src, int32_t sx, int32_t sy, int32_t width, int32_t height, int32_t dst,
                              int32_t dx, int32_t dy, int32_t alpha);
    bool OpenAnimation(int32_t slot, const char* name);
    void DeleteAnimation(int32_t slot);
    void DeleteAllAnimations();
    CGadAnimPlayer& AnimPlayer() { return gadPlayer_; }

    // Screen effects: each starts an effect (see above) or, when there is nothing
    // to show, draws what it ends on at once. The scroll view and quake answer
    // false when refused (the opcode then ends its instruction at once). A scroll
    // view of mode 5 ends only by a skip or a right click. The caller passes a
    // duration of 1 to the scroll view when Ctrl or Shift is held.
    void ColourFade(int32_t duration, int32_t slot, uint8_t r, uint8_t g, uint8_t b);
    void Transition(int32_t src, int32_t sx, int32_t sy, int32_t width, int32_t height, int32_t dx,
                    int32_t dy, int32_t duration, int32_t p1, int32_t p2, int32_t p3, int32_t p4,
                    int32_t type);
    void RuleTransition(int32_t variant, int32_t slot, int32_t duration, uint8_t invert, int32_t edge,
                        const char* maskName);
    bool StartScrollView(uint8_t mode, int32_t slot, const plat::RECT& bounds, const plat::RECT& view,
                         plat::POINT start, plat::POINT end, int32_t duration);
    bool StartQuake(int32_t count, int32_t dx, int32_t dy, int32_t duration);

    // Text drawn into pictures, with the shared text settings below.
    void SetFontHeight(int32_t height);
    void SetFontStyle(int32_t bold, int32_t italic);
    // Characters per line are held to 1..255 (a line must fit its 256-byte buffer)
    // and the indent to 0..cpl-1, so every line takes at least one byte.
    void SetTextLayout(int32_t charsPerLine, int32_t indentFrom, int32_t indent, int32_t maxChars,
                       uint8_t supersample);
    // The item stream of the script's inline text; `variables` gives the values of
    // its number items (the interpreter that runs the text passes its own).
    void DrawTextToSlot(int32_t slot, int32_t x, int32_t y, const uint8_t* text, int32_t length,
                        const VariableReader& variables);
    void DrawWrappedText(int32_t slot, int32_t x, int32_t y, const char* text);
    // Colours are 0xRRGGBB. False only when the surface, text or rectangle is missing.
    bool DrawStringToSurface(CSurface* surface, int32_t x, int32_t y, const char* text, bool supersampled,
                             plat::RECT* outRect, int32_t height, uint32_t colour, int32_t bold);
    bool DrawStringToSurfaceEx(CSurface* surface, int32_t x, int32_t y, const char* text, bool supersampled,
                               plat::RECT* outRect, int32_t height, uint32_t colour, int32_t spacing,
                               int32_t extraHeight, int32_t bold);
    bool DrawStringSpaced(CSurface* surface, int32_t x, int32_t y, const char* text, bool supersampled,
                          plat::RECT* outRect, int32_t height, uint32_t colour, int32_t spacing,
                          int32_t extraHeight);

    // Message-window forwarders to the set; while there is none every forwarder
    // does nothing and answers 0, false or null.
    bool WndExists(int32_t n) const;
    void WndSlideShowHideAll(int32_t hide);
    void WndSlideShowHide(int32_t n, int32_t hide);
    int32_t WndGetOpenStateAll();
    int32_t WndGetOpenState(int32_t n);
    void WndOnLButtonDown(uint32_t flags, int32_t x, int32_t y);
    void WndOnLButtonUp(uint32_t flags, int32_t x, int32_t y);
    void WndOnMouseMove(uint32_t flags, int32_t x, int32_t y);
    void WndUpdateAll();
    // How many ms from now the message windows need their next update (UINT32_MAX: none).
    uint32_t WndUpdateWakeDelay() const;
    bool WndAnyWaitingClick();
    void WndNotifyModeChange() {}
    int32_t WndGetPageCharCount();
    void WndSetPageCharCount(int32_t count);
    void WndStopTypingAll();
    void WndSetPosition(int32_t n, int32_t x, int32_t y);
    bool WndLoadParts(int32_t n, const char* frame, const char* part1, const char* hitMask, const char* part2,
                      const char* buttonA, const char* buttonB);
    void WndSetCharName(int32_t n, int32_t slot, const char* name, size_t length);
    void WndSetTextDelay(int32_t n, int32_t ms);
    void WndSetFontSize(int32_t n, int32_t size);
    void WndSetFontStyleBits(int32_t n, int32_t bits);
    void WndOpenText(int32_t n);
    void WndOpenChoice(int32_t n, int32_t count, int32_t optionBits);
    void WndCloseTextAll();
    void WndCloseChoiceAll();
    void WndCloseText(int32_t n);
    void WndCloseChoice(int32_t n);
    void WndPutMessage(int32_t n, const uint8_t* stream, int32_t length);
    void WndSetChoiceItem(int32_t n, int32_t i, const char* text, int32_t x, int32_t y, int32_t w, int32_t h);
    void WndClearChoices(int32_t n);
    void WndShuffleChoices(int32_t n);
    void WndAddLabel(int32_t n, const char* text, int32_t x, int32_t y, int32_t w, int32_t h,
                     plat::COLORREF colour1, plat::COLORREF colour2);
    void WndChoiceInput(int32_t n, int32_t variable, int32_t mode);
    void WndSetChoiceColours(int32_t n, const plat::COLORREF colours[6]);
    void WndSetColour(int32_t n, int32_t slot, plat::COLORREF colour);
    void WndSetFontStyle(int32_t n, int32_t which, int32_t value, int32_t rebuild);
    void WndSetLogRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void WndSetMessageRect(int32_t n, int32_t left, int32_t top, int32_t right, int32_t bottom);
    void WndSetFacePos(int32_t n, int32_t x, int32_t y);
    void WndSetMultiLineStream(int32_t n, const uint8_t* stream, int32_t length, int32_t line);
    void WndStartMultiLine(int32_t n, const uint8_t* stream, int32_t length);
    void WndAddVoicePrefix(int32_t character, const char* prefix);
    void WndSetDefaultSpeaker(int32_t character);
    bool WndHasBacklog();
    void WndResetLog();
    void WndSetLogColours(plat::COLORREF colour1, plat::COLORREF colour2);
    void WndSetPageCounter(const int32_t values[6]);
    void WndSetLogCharsPerLine(int32_t count);
    void WndSetLogLineMetrics(int32_t gap, int32_t value);
    void WndRelayoutLog();
    int32_t WndGetLogPageCount();
    void WndGetLogPageVoice(int32_t page, char* buffer);
    bool WndGetLogPageEntry(int32_t page, CLogEntry* entry);
    int32_t WndGetLogPageSpeaker(int32_t page);
    void WndDrawLogToScreen(int32_t page, int32_t x, int32_t y, CSurface* surface, plat::RECT* outRect,
                            int32_t size, plat::COLORREF colour, plat::COLORREF shadow, int32_t spacing,
                            int32_t extraHeight);
    void WndOnKeyDown(int32_t key);
    void WndOnKeyUp(int32_t key);
    CSurface* WndGetFrameImage(int32_t n);
    void WndActivateAll(plat::POINT point);
    void WndOpenTextSliding(int32_t n, int32_t duration);
    void WndCloseTextSliding(int32_t n, int32_t duration);
    bool WndAnySliding();

    // State other parts read directly (effects, screens, the animation player).
    uint8_t mmxEnabled = 0;
    uint8_t effectState = 0;
    uint8_t runningEffect = 0;  // 0 none, 2 timed scroll view, 3 quake
    bool displayOn = false;
    int32_t displayedSlot = 0;
    int32_t originX = 0;
    int32_t originY = 0;
    CSurface* slots[kSlotCount] = {};
    CSurface* backBuffer = nullptr;
    // The window image seen as a surface, for composing straight into it.
    std::unique_ptr<CSurface> windowView;

    // Text drawn into slots: colour (blue, green, red), height, bold, italic.
    uint8_t textColour[3] = {255, 255, 255};
    int32_t textHeight = 16;
    int32_t textBold = 1;
    int32_t textItalic = 0;

    // Quake and scroll view (filled by their effects).
    bool quakeActive = false;
    int32_t quakeDx = 0;
    int32_t quakeDy = 0;
    int32_t quakePhase = 0;
    int32_t quakeStripX = 0;
    int32_t quakeStripY = 0;
    bool scrollActive = false;
    bool scrollRightUsed = false;  // the right button has acted on this scroll view
    int32_t scrollSlot = 0;
    plat::RECT scrollView{};
    plat::RECT scrollSrcRect{};

    // A fade or crossfade shows this surface in this window rectangle.
    plat::RECT overlayRect{};
    CSurface* overlaySurface = nullptr;
    // A transition or fade draws straight to the window, without message windows.
    uint8_t effectInProgress = 0;

    // Wrapping layout of slot text.
    int32_t layoutCharsPerLine = 30;
    int32_t layoutIndentFrom = 2;
    int32_t layoutIndent = 1;
    int32_t layoutMaxChars = 80;
    uint8_t layoutSupersample = 0;

private:
    static int32_t SlotIndex(int32_t slot) { return slot < 0 ? -1 : slot % kSlotCount; }
    bool IsDisplayed(int32_t index) const { return displayOn && displayedSlot == index; }
    // Whether slot `index` may hold `bytes` of colour in place of what it holds now.
    bool FitsBudget(int32_t index, int64_t bytes) const;
    void Repaint(const plat::RECT& windowRect);
    void RepaintAll();
    // Whether the overlay paints every pixel of `windowRect`.
    bool OverlayCovers(const plat::RECT& windowRect) const;
    void RepaintSlotArea(int32_t index, const plat::RECT& slotRect);
    void ComposeQuake(plat::DC* dc);
    void StartEffect(std::unique_ptr<CScreenEffect> effect);
    void EndEffect();

    void Blend(int32_t src, int32_t sx, int32_t sy, int32_t width, int32_t height, int32_t dst, int32_t dx,
               int32_t dy, int32_t alpha, bool transparent);
    // The font every text operation makes for its call.
    std::unique_ptr<plat::Font> MakeTextFont(int32_t height, int32_t bold) const;

    RepaintHandler repaint_;
    CGfxPackFile* gfxPack_ = nullptr;
    const FontEntry* fontEntry_ = nullptr;
    std::unique_ptr<CMsgWndOverlay> msgWnds_;
    CGadAnimPlayer gadPlayer_;
    SaveRecordReader saveReader_;
    // The running screen effect (it owns no manager state: overlaySurface stays ours).
    std::unique_ptr<CScreenEffect> effect_;
    EffectKind finishedEffect_ = EffectKind::kNone;
    int32_t effectSpeed_ = 0;
    bool effectsFrameByFrame_ = false;
    CPackFile* dataPack_ = nullptr;
    SnapshotProvider snapshot_;
};
