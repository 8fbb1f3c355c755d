/*
 * Edits a working copy of the game's options and commits or drops it as a whole. Open fills
 * settings from the application settings and the system block and keeps saved as the state to
 * compare with and return to. Clicks, drags and keys change only settings, though sound levels and
 * mutes are also made audible at once. OK ends in ApplySettings, cancel and the return to the
 * title in RevertSettings. FilterButton decides what can be chosen and DrawControl how it looks,
 * so a rule changed in one usually needs the same change in the other.
 */
#include "screens/OptionsScreen.h"

#include <algorithm>

#include "graphics/VramManager.h"
#include "io/GameAppSettings.h"
#include "io/SystemDataFile.h"
#include "platform/Sjis.h"
#include "res/ScreenText.h"
#include "screens/OptionScreenHost.h"
#include "screens/SysScreenHost.h"
#include "screens/SysScreenMgr.h"
#include "screens/SysScreenMgrHost.h"
#include "sound/DSoundMgr.h"
#include "sound/SoundEffectMgr.h"

namespace {

constexpr int kPlanePage = 1, kPlaneParts = 2, kPlaneTexts = 3, kPlaneCompose = 5, kPlaneGame = 6,
              kPlaneSlot0 = 7, kPlaneStrip = 9;
constexpr int32_t kStripWidth = 1600, kStripHeight = 2904;
// Knob cells follow the look order, so 135 is normal, 136 hover, 137 pressed and 138 disabled.
constexpr int32_t kFirstKnobCell = 135, kEmptyExplanationCell = 12;
constexpr int kCharacters = 5;
constexpr int kSwitchAVariable = 21, kSwitchBVariable = 19;
constexpr const char* kClickSound = "TITLE01";
constexpr const char* kCancelSound = "TITLE02";
constexpr const char* kHoverSound = "TITLE03";
constexpr int kClickChannel = 2, kCancelChannel = 3, kHoverChannel = 1;  // 35 + n
// The one bit of a character's voice flag this screen reads and toggles; the other bits pass
// through unchanged.
constexpr int kVoiceBit = 0x02;

using B = COptionScreen;

// Each record's looks: normal, hover, pressed in the parts picture, and the
// disabled look in the page picture (-1: none).
struct RecordCells {
    int16_t normal, hover, pressed, disabled;
};
// The row numbers are the record numbers RecordOf and the slider table refer to, so inserting a
// row shifts every later reference. On/off controls own two rows, one for each state.
constexpr RecordCells kRecordCells[B::kRecords] = {
    {7, 8, 9, -1},       {4, 5, 6, -1},       {1, 2, 3, -1},       {10, 11, 12, -1},    {13, 14, 15, -1},
    {25, 26, 27, -1},    {28, 29, 30, -1},    {33, 34, 34, -1},    {31, 32, 32, -1},    {101, 102, 102, 8},
    {99, 100, 100, 8},   {16, 17, 18, -1},    {19, 20, 21, -1},    {22, 23, 24, -1},    {97, 98, 98, 7},
    {95, 96, 96, 7},     {89, 90, 90, 5},     {87, 88, 88, 5},     {77, 78, 79, 2},     {109, 110, 110, 10},
    {107, 108, 108, 10}, {85, 86, 86, 4},     {83, 84, 84, 4},     {105, 106, 106, 9},  {103, 104, 104, 9},
    {93, 94, 94, 6},     {91, 92, 92, 6},     {80, 81, 82, 3},     {113, 114, 114, 11}, {111, 112, 112, 11},
    {37, 38, 38, 13},    {35, 36, 36, 13},    {41, 42, 42, 14},    {39, 40, 40, 14},    {45, 46, 46, 15},
    {43, 44, 44, 15},    {49, 50, 50, 16},    {47, 48, 48, 16},    {53, 54, 54, 17},    {51, 52, 52, 17},
    {55, 56, 56, 18},    {57, 58, 58, 18},    {59, 60, 60, 19},    {61, 62, 62, 19},    {71, 72, 73, -1},
    {74, 75, 76, -1},    {123, 124, 124, -1}, {121, 122, 122, -1}, {115, 116, 117, -1}, {118, 119, 120, -1},
};

// The explanation cell of each button (-1: none).
constexpr int8_t kExplanation[B::kButtons] = {31, 32, 30, 28, 29, 1,  2,  3,  4,  5,  6,  7,
                                              18, 21, 8,  14, 16, 19, 22, 23, 24, 25, 26, -1,
                                              -1, -1, 9,  10, 15, 17, 20, 11, 12, 13};

// The limits 25 and 128 must agree with the clamps in LoadSettings, and 255 with the byte the
// volumes are stored in.
constexpr B::Slider kSliders[] = {
    {B::kAutoSlider, 56, 356, 25, 1, 8, 10, 9},      {B::kSpeedSlider, 56, 296, 128, 1, 32, 15, 14},
    {B::kMusicSlider, 360, 112, 255, 8, 64, 24, 23}, {B::kSeSlider, 360, 168, 255, 8, 64, 20, 19},
    {B::kVoiceSlider, 360, 224, 255, 8, 64, 29, 28},
};

// Rows 0..33: up, down, left, right, their alternates, Tab, Shift+Tab.
constexpr uint8_t kNav[B::kButtons][10] = {
    {3, 5, 2, 1, 3, 5, 2, 1, 5, 3},           {3, 5, 0, 2, 3, 5, 0, 2, 5, 3},
    {3, 5, 1, 0, 3, 5, 1, 0, 5, 3},           {22, 2, 4, 4, 22, 2, 4, 4, 2, 18},
    {22, 2, 3, 3, 22, 2, 3, 3, 2, 18},        {2, 7, 6, 6, 6, 6, 6, 6, 7, 2},
    {2, 7, 5, 5, 5, 5, 5, 5, 7, 2},           {5, 10, 9, 8, 8, 8, 8, 8, 10, 5},
    {5, 10, 7, 9, 7, 7, 7, 7, 10, 5},         {5, 10, 8, 7, 7, 7, 7, 7, 10, 5},
    {7, 14, 11, 11, 11, 11, 11, 11, 14, 7},   {7, 14, 10, 10, 10, 10, 10, 10, 14, 7},
    {15, 17, 16, 29, 16, 16, 16, 16, 17, 15}, {16, 18, 17, 30, 17, 17, 17, 17, 18, 16},
    {10, 26, 14, 14, 10, 26, 14, 14, 26, 10}, {32, 16, 28, 28, 32, 16, 28, 28, 16, 32},
    {15, 17, 29, 12, 15, 17, 29, 12, 17, 15}, {16, 18, 30, 13, 16, 18, 30, 13, 18, 16},
    {17, 22, 25, 19, 17, 22, 25, 19, 3, 17},  {17, 23, 18, 20, 17, 23, 18, 20, 3, 17},
    {17, 23, 19, 21, 17, 24, 19, 21, 3, 17},  {17, 23, 20, 22, 17, 25, 20, 22, 3, 17},
    {18, 3, 21, 23, 18, 3, 21, 23, 3, 17},    {19, 3, 22, 24, 19, 3, 22, 24, 3, 17},
    {20, 3, 23, 25, 20, 3, 23, 25, 3, 17},    {21, 3, 24, 18, 21, 3, 24, 18, 3, 17},
    {14, 27, 26, 26, 14, 27, 26, 26, 27, 14}, {26, 31, 27, 27, 26, 31, 27, 27, 31, 26},
    {15, 16, 28, 28, 15, 15, 15, 15, 16, 32}, {16, 17, 29, 29, 16, 16, 16, 16, 17, 15},
    {17, 18, 30, 30, 17, 17, 17, 17, 18, 16}, {27, 32, 31, 31, 27, 32, 31, 31, 32, 27},
    {31, 15, 33, 33, 33, 33, 33, 33, 15, 31}, {31, 15, 32, 32, 32, 32, 32, 32, 15, 31},
};
// Open fills the rows after the last button, up to 39, with zeros, so entries there lead to button
// 0.
constexpr int kNavRowsCleared = 40;

}  // namespace

// Gives null for anything that is not a slider, kNoButton included; callers use that as their test
// for a slider.
const COptionScreen::Slider* COptionScreen::SliderOf(int button) {
    for (const Slider& s : kSliders)
        if (s.button == button) return &s;
    return nullptr;
}

int32_t COptionScreen::SliderValueAt(const Slider& slider, int32_t mouseX) {
    // Holds the offset within the travel, so a mouse left of the track gives 0 and one right of it
    // gives the maximum. An offset of exactly half the travel on a 0..255 slider gives 127, as the
    // division rounds down.
    const int32_t along = std::max(std::min(mouseX, slider.x + kSliderTravel) - slider.x, 0);
    return along * slider.max / kSliderTravel;
}

int32_t COptionScreen::KnobX(const Slider& slider, int32_t value) {
    // Inverse of SliderValueAt. Both round down, so a value turned into a position and back can
    // come out lower, but not higher; the value itself is kept in settings, not read back from the
    // knob.
    return slider.x + std::clamp(value, 0, slider.max) * kSliderTravel / slider.max;
}

COptionScreen::COptionScreen(CSysScreenMgr& mgr, COptionScreenHost& options)
    : CSysScreen(&mgr.Host().ScreenHost()), mgr(mgr), options(options) {}

// Open calls this first, because a leftover okPending would make FilterButton refuse every button
// but OK.
void COptionScreen::Reset() {
    records.fill(ButtonImages{});
    settings = saved = Settings{};
    dragSlider = kNoButton;
    okPending = 0;
    CSysScreen::Reset();
}

bool COptionScreen::CanSwitchDisplayMode() const {
    const uint8_t caps = Host().Settings().displayCaps;
    // Bit 2 permits the switch only from windowed mode, bit 1 from either. With caps 2 the answer
    // is true in a window and false in full screen; with caps 3 it is true in both.
    if ((caps & 2) && !Host().Settings().fullScreen) return true;
    return (caps & 1) != 0;
}

void COptionScreen::LoadSettings() {
    const GameAppSettings& app = Host().Settings();
    const SystemBlock& block = options.SystemData().block;
    settings.fullScreen = app.fullScreen ? 1 : 0;
    // The stored number is a delay, the slider a speed, so the scale is turned round: stored 28
    // shows as 100, and stored 200 is held at 0.
    settings.messageSpeed = std::clamp(128 - int32_t(app.messageSpeed), 0, 128);
    // Only the value 1 counts as on; the music and voice switches below are read the same way.
    settings.seMuted = app.seOn != 1;
    settings.seLevel = app.seLevel;
    settings.bgmMuted = app.bgmOn != 1;
    settings.bgmLevel = app.bgmLevel;
    settings.voiceMuted = app.voiceOn != 1;
    settings.voiceLevel = app.voiceLevel;
    settings.skipKind = block.skipButtonKind != 0 ? 1 : 0;
    settings.switchA = block.optionSwitchA;
    settings.switchB = block.optionSwitchB;
    settings.switchC = block.quickWithoutAsking;
    // Reversed as well: stored 6 shows as 20 and stored 26 as 0. A stored 0 would give 26 and is
    // held at 25.
    settings.autoSpeed = std::clamp(26 - int32_t(block.autoSpeed), 0, 25);
    settings.effectSpeed = block.effectSpeed;
    std::copy(std::begin(block.voiceFlags), std::end(block.voiceFlags), settings.voiceFlags.begin());
}

bool COptionScreen::Open() {
    Reset();
    if (!CSysScreen::Open()) return false;
    // Decided once per opening; FilterButton and DrawControl both rely on this flag instead of
    // asking again.
    displaySwitch = CanSwitchDisplayMode() ? 1 : 0;
    CSoundEffectMgr* sound = Host().GetSoundMgr();
    // All three sounds depend on the same DirectSound manager; without it their controls are drawn
    // disabled and refused.
    seSound = bgmSound = voiceSound = sound && sound->GetDSoundMgr() ? 1 : 0;
    LoadSettings();
    // The reference for both ways out: ApplySettings uses it to find what changed, RevertSettings
    // to put values back. It must be taken before any click can alter settings.
    saved = settings;
    // A picture that is missing has shown its message; the composition then fails
    // at the first opening step and the screen closes again.
    AttachPlane(0, kPlaneSnapshot);
    LoadPlane(kPlanePage, kPagePicture);
    LoadPlane(kPlaneParts, kPartsPicture);
    LoadPlane(kPlaneTexts, kExplanationPicture);
    AttachPlane(kPlaneSlot0, kPlaneVramSlot0);
    CreatePlane(kPlaneCompose, kWidth, kHeight);
    CreatePlane(kPlaneGame, kWidth, kHeight);
    CreatePlane(kPlaneStrip, kStripWidth, kStripHeight);
    LoadHitMask(kHitMask);
    for (int row = 0; row < kButtons; ++row) {
        const uint8_t* n = kNav[row];
        // Only the first eight columns go to the base class; the Tab columns 8 and 9 are read
        // directly in OnTabKeyDown.
        SetNavEntry(row, n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7]);
    }
    for (int row = kButtons; row < kNavRowsCleared; ++row) SetNavEntry(row, 0, 0, 0, 0, 0, 0, 0, 0);
    SetDefaultFocus(kHelp);
    for (int r = 0; r < kRecords; ++r) {
        const RecordCells& c = kRecordCells[r];
        // The first three looks take their cell from the parts picture, the disabled look from the
        // page picture: record 9 uses parts cells 101, 102 and 102, then page cell 8.
        const int32_t values[12] = {kPlanePage, kPlaneParts, c.normal,  kPlanePage, kPlaneParts, c.hover,
                                    kPlanePage, kPlaneParts, c.pressed, kPlanePage, kPlanePage,  c.disabled};
        SetButtonStateImagesEx(&records[size_t(r)], values);
    }
    dragSlider = kNoButton;
    returnToTitle = 0;
    return true;
}

bool COptionScreen::OnGameLoaded() {
    const SystemBlock& block = options.SystemData().block;
    // Writes the two stored switches into the script's variables as 0 or 1, so after a load they
    // agree with the system block rather than with what the variables held.
    options.SetVariable(kSwitchAVariable, block.optionSwitchA != 0);
    options.SetVariable(kSwitchBVariable, block.optionSwitchB != 0);
    return true;
}

// Returns a reference, so mouse and key handlers write straight into settings. The voice level is
// the fallback, so pass only entries of the slider table.
int32_t& COptionScreen::ValueOf(const Slider& slider) {
    switch (slider.button) {
        case kAutoSlider: return settings.autoSpeed;
        case kSpeedSlider: return settings.messageSpeed;
        case kMusicSlider: return settings.bgmLevel;
        case kSeSlider: return settings.seLevel;
        default: return settings.voiceLevel;
    }
}

// Radio and push buttons have a fixed record, on/off controls one per state. Call it after
// changing a setting to get the picture of the new state. Sliders give -1, since DrawSlider uses
// the records named in their table row.
int COptionScreen::RecordOf(int b) const {
    switch (b) {
        case kHelp: return 1;
        case kTitle: return 0;
        case kQuit: return 2;
        case kOk: return 44;
        case kCancel: return 45;
        case kFullScreen: return 3;
        case kWindow: return 4;
        case kSpeed100: return 11;
        case kSpeed50: return 12;
        case kSpeed0: return 13;
        case kSkipMessage: return 5;
        case kSkipRead: return 6;
        case kSeTest: return 18;
        case kVoiceTest: return 27;
        case kSwitchA: return settings.switchA ? 7 : 8;
        case kMusicOnOff: return settings.bgmMuted ? 22 : 21;
        case kSeOnOff: return settings.seMuted ? 17 : 16;
        case kVoiceOnOff: return settings.voiceMuted ? 26 : 25;
        case kSwitchC: return settings.switchC ? 47 : 46;
        case kSwitchB0: return 48;
        case kSwitchB1: return 49;
        default: break;
    }
    if (b >= kFirstCharacter && b <= kLastCharacter) {
        const int i = b - kFirstCharacter;
        // Characters take two records each from 30 on: the second one, i = 1, uses 32 with its bit
        // set and 33 with it clear.
        return (settings.voiceFlags[size_t(i)] & kVoiceBit) ? 30 + 2 * i : 31 + 2 * i;
    }
    return -1;
}

int COptionScreen::FilterButton(int b) {
    if (b < 0 || b >= kButtons) return kNoButton;
    // Between the press of OK and its release nothing else can be chosen, so settings cannot
    // change under the pending OK.
    if (okPending && b != kOk) return kNoButton;
    const bool sound = HasSound();
    bool refused = false;
    switch (b) {
        // A radio button that is already in force is refused, here and for speeds, skip kinds and
        // switch B, so choosing it again does nothing.
        case kFullScreen: refused = !displaySwitch || settings.fullScreen; break;
        case kWindow: refused = !displaySwitch || !settings.fullScreen; break;
        case kSpeed100: refused = settings.effectSpeed == 100; break;
        case kSpeed50: refused = settings.effectSpeed == 50; break;
        case kSpeed0: refused = settings.effectSpeed == 0; break;
        case kSkipMessage: refused = settings.skipKind == 0; break;
        case kSkipRead: refused = settings.skipKind == 1; break;
        case kSeTest:
        case kSeSlider: refused = !sound || settings.seMuted; break;
        case kVoiceTest:
        case kVoiceSlider: refused = !sound || settings.voiceMuted; break;
        case kMusicOnOff:
        case kSeOnOff:
        case kVoiceOnOff: refused = !sound; break;
        case kMusicSlider: refused = !sound || settings.bgmMuted; break;
        case kSwitchB0: refused = settings.switchB == 0; break;
        case kSwitchB1: refused = settings.switchB == 1; break;
        // The navigation table has rows for these three numbers, but refusing them keeps focus and
        // clicks away.
        case 23:
        case 24:
        case 25: refused = true; break;
        default:
            if (b >= kFirstCharacter && b <= kLastCharacter) refused = !sound || settings.voiceMuted;
            break;
    }
    return refused ? kNoButton : b;
}

void COptionScreen::DrawRecord(int plane, int record, int look) {
    if (record < 0 || record >= kRecords || look < 0 || look > kLookDisabled) return;
    const ButtonImages& r = records[size_t(record)];
    // A record without a cell for this look draws nothing, leaving what the plane already shows.
    if (r.images[size_t(look)].cell < 0) return;
    BlitCell(plane, r.cells[size_t(look)]);
}

void COptionScreen::DrawSlider(int plane, int button, int look) {
    const Slider* s = SliderOf(button);
    ScreenCell knob{};
    if (!s || look < 0 || look > kLookDisabled ||
        !GetCellWithMode(&knob, kPlaneParts, kFirstKnobCell + look, 1))
        return;
    // The page under the whole travel first: the old knob and fill go.
    Blit(0, kPlanePage, s->x, s->y, knob.width + kSliderTravel, knob.height, plane, s->x, s->y);
    // Track, fill and knob are drawn in this order, each over the one before, so the knob stays on
    // top.
    DrawRecord(plane, s->trackRecord, look);
    const int32_t p = KnobX(*s, ValueOf(*s));
    const ButtonImages& fill = records[size_t(s->fillRecord)];
    if (fill.images[size_t(look)].cell >= 0) {
        ScreenCell cell = fill.cells[size_t(look)];
        // The fill ends under the knob's middle.
        cell.width = std::clamp(knob.width / 2 - cell.dx + p, 0, cell.width);
        if (cell.width > 0) BlitCell(plane, cell);
    }
    BlitCellAt(knob, plane, p, s->y);
}

// Draws a control from the current settings, which may override the look asked for. The result
// says whether it answered as an active control; DrawButton uses it for the hover sound and the
// explanation. With opening set, controls without sound are drawn too, since the composed page
// needs them once in their disabled look.
bool COptionScreen::DrawControl(int plane, int b, int look, bool opening) {
    const bool sound = HasSound();
    bool chosen = false;
    switch (b) {
        case kFullScreen:
        case kWindow:
            if (!displaySwitch) {
                look = kLookDisabled;
                break;
            }
            // True when the button stands for the chosen mode: both sides true for full screen in
            // full screen, both false for the window button in a window.
            chosen = (settings.fullScreen != 0) == (b == kFullScreen);
            break;
        case kSpeed100: chosen = settings.effectSpeed == 100; break;
        case kSpeed50: chosen = settings.effectSpeed == 50; break;
        case kSpeed0: chosen = settings.effectSpeed == 0; break;
        case kSkipMessage:
        case kSkipRead: chosen = settings.skipKind == (b == kSkipRead ? 1 : 0); break;
        case kSwitchB0:
        case kSwitchB1: chosen = settings.switchB == (b == kSwitchB1 ? 1 : 0); break;
        case kOk:
            if (okPending) look = kLookPressed;
            break;
        case kSeTest:
        case kVoiceTest:
            // The disabled look was drawn at opening and cannot change without sound, so there is
            // nothing to redraw.
            if (!sound && !opening) return false;
            if (!sound || (b == kSeTest ? settings.seMuted : settings.voiceMuted)) look = kLookDisabled;
            break;
        case kMusicOnOff:
        case kSeOnOff:
        case kVoiceOnOff:
            if (!sound) look = kLookDisabled;
            break;
        default: break;
    }
    // Character buttons depend on the voice switch, which is why OnClick redraws them all when it
    // is toggled.
    if (b >= kFirstCharacter && b <= kLastCharacter && (!sound || settings.voiceMuted)) look = kLookDisabled;
    if (const Slider* s = SliderOf(b)) {
        const bool volume = b == kMusicSlider || b == kSeSlider || b == kVoiceSlider;
        if (volume && !sound && !opening) return false;
        const bool muted = (b == kMusicSlider && settings.bgmMuted) || (b == kSeSlider && settings.seMuted) ||
                           (b == kVoiceSlider && settings.voiceMuted);
        // Only volume sliders can be disabled; the auto and text speed sliders work without sound.
        if (volume && (!sound || muted)) look = kLookDisabled;
        DrawSlider(plane, s->button, look);
        return look != kLookDisabled;
    }
    // The chosen radio keeps its pressed look even when normal or hover is asked for, so callers
    // can redraw a whole group with kLookNormal and get the right one lit.
    if (chosen) look = kLookPressed;
    const int record = RecordOf(b);
    if (record < 0) return false;
    DrawRecord(plane, record, look);
    // A chosen effect-speed radio does not light up; OK while pending stays silent.
    if (chosen && b >= kSpeed100 && b <= kSpeed0) return false;
    if (b == kOk && okPending) return false;
    return look != kLookDisabled;
}

// Keeps the explanation area in step with the lit button through shownExplanation, -1 when it is
// empty. A button erases only its own text: if B has just shown cell 32, redrawing A, whose cell
// is 31, as normal leaves B's text alone. A hover on a button that is not active replaces a text
// already on show, but does not fill an empty area.
void COptionScreen::ShowExplanation(int b, int look, bool drawn) {
    const int32_t cell = b >= 0 && b < kButtons ? kExplanation[b] : -1;
    if (drawn && (look == kLookHover || look == kLookPressed) && cell >= 0) {
        BlitImageCell(0, 1, kPlaneTexts, cell);
        shownExplanation = cell;
    } else if (cell >= 0 && cell == shownExplanation) {
        BlitImageCell(0, 1, kPlanePage, kEmptyExplanationCell);
        shownExplanation = -1;
    } else if (shownExplanation >= 0 && look == kLookHover && cell >= 0) {
        BlitImageCell(0, 1, kPlaneTexts, cell);
        shownExplanation = cell;
    }
}

void COptionScreen::DrawButton(int look, int button, bool sound) {
    // Drawn first because the result decides whether the hover is heard and which explanation case
    // applies.
    const bool drawn = DrawControl(0, button, look, false);
    if (drawn && look == kLookHover && sound)
        PlaySysSoundN(kHoverChannel, kHoverSound, true, settings.seLevel);
    ShowExplanation(button, look, drawn);
}

void COptionScreen::DrawButtonNormal(int button, bool sound) { DrawButton(kLookNormal, button, sound); }
void COptionScreen::DrawButtonHover(int button, bool sound) { DrawButton(kLookHover, button, sound); }
void COptionScreen::DrawButtonPressed(int button, bool sound) { DrawButton(kLookPressed, button, sound); }

void COptionScreen::OnOpening() {
    // Every record must be composed before the page is built from it; one failure resets the
    // screen before plane 0 has been touched.
    for (ButtonImages& record : records) {
        if (!ComposeButton(kPlaneStrip, &record)) {
            Reset();
            return;
        }
    }
    // Kept clean for the fade back in OnClosing, while the second copy becomes the background the
    // page is composed on.
    Blit(0, 0, 0, 0, kWidth, kHeight, kPlaneGame, 0, 0);
    Blit(0, 0, 0, 0, kWidth, kHeight, kPlaneCompose, 0, 0);
    BlitImageCell(kPlaneCompose, 1, kPlanePage, 1);
    // Draws into the compose plane, so the finished page fades in as one picture instead of
    // control by control.
    for (int b = 0; b < kButtons; ++b) DrawControl(kPlaneCompose, b, kLookNormal, true);
    shownExplanation = -1;
    FadeBlit(kPlaneCompose, 0, 0, kWidth, kHeight, 0, 0, kFadeMs);
    SetCursorShape(3);
    SetMenuAllowed(0);
    gameShown = 0;
    CSysScreen::OnOpening();
    state = kRunning;
}

void COptionScreen::OnWaiting() { ResumeUnderPointer(); }

void COptionScreen::OnClosing() {
    gameShown = 1;
    if (returnToTitle) {
        // The title's picture is already in slot 0: shown at once, no fade.
        Blit(0, kPlaneSlot0, 0, 0, kWidth, kHeight, 0, 0, 0);
        FlushDirty();
        // On the way to the title neither the saved menu permission nor the saved cursor is put
        // back; the other branch restores both.
        SetMenuAllowed(0);
    } else {
        FadeBlit(kPlaneGame, 0, 0, kWidth, kHeight, 0, 0, kFadeMs);
        SetMenuAllowed(savedMenuAllowed);
        SetCursorShape(savedCursor);
    }
    CSysScreen::OnClosing();
}

// Uses the level being edited, so after the effect slider moves the click is heard at the new
// loudness before OK.
void COptionScreen::Click() { PlaySysSoundN(kClickChannel, kClickSound, true, settings.seLevel); }

void COptionScreen::ApplyLive(const Slider& slider) {
    // Makes a volume audible while it is being set, without storing it in the application
    // settings. The two speed sliders fall through to the default and take effect only with OK.
    const uint8_t level = uint8_t(std::clamp(ValueOf(slider), 0, 255));
    switch (slider.button) {
        case kMusicSlider: SetBgmVolume(level); break;
        case kSeSlider: SetSeVolume(level); break;
        case kVoiceSlider: SetVoiceVolume(level); break;
        default: break;
    }
}

void COptionScreen::SetSliderFromMouse(const Slider& slider, int32_t mouseX) {
    ValueOf(slider) = SliderValueAt(slider, mouseX);
}

// Each case changes settings, redraws the controls that depend on the change and plays the click.
// Apart from the display mode question, which waits for OK, sound switches act at once; no case
// writes the system block.
void COptionScreen::OnClick(int b) {
    switch (b) {
        case kHelp:
            Click();
            options.PostCommand(kCmdHelp);
            break;
        case kTitle:
            // The kind must be set first, as the confirmation picks its picture from it while
            // opening. If it does not open, this screen simply keeps running without a click.
            mgr.SetScreenKind(CSysScreenMgr::kConfirm, 2);
            if (mgr.OpenConfirm(plat::Sjis(res::screen::kOptionsTitleQuestion).c_str(),
                                [this](bool yes) { OnTitleConfirmed(yes); })) {
                state = kWaiting;
                Click();
            }
            break;
        case kQuit:
            options.PostClose();
            Click();
            state = kWaiting;
            break;
        // Only arms OK. The settings are applied when the mouse button or Enter is released, in
        // OnLButtonUp or OnEnterKeyUp.
        case kOk: okPending = 1; break;
        case kCancel:
            // Reverted before the sound is played, so the cancel sound already uses the restored
            // effect level.
            RevertSettings();
            state = kClosing;
            PlaySysSoundN(kCancelChannel, kCancelSound, true, settings.seLevel);
            break;
        case kFullScreen:
        case kWindow:
            Click();
            settings.fullScreen = b == kFullScreen;
            // Both buttons are redrawn because the old choice must go dark; DrawControl lights the
            // chosen one by itself.
            DrawControl(0, kFullScreen, kLookNormal, false);
            DrawControl(0, kWindow, kLookNormal, false);
            break;
        case kSpeed100:
        case kSpeed50:
        case kSpeed0:
            settings.effectSpeed = b == kSpeed100 ? 100 : b == kSpeed50 ? 50 : 0;
            for (int r = kSpeed100; r <= kSpeed0; ++r) DrawControl(0, r, kLookNormal, false);
            Click();
            break;
        case kSkipMessage:
        case kSkipRead:
            settings.skipKind = b == kSkipRead;
            DrawControl(0, kSkipMessage, kLookNormal, false);
            DrawControl(0, kSkipRead, kLookNormal, false);
            Click();
            break;
        case kSeTest: PlaySeTest("SETEST", false, settings.seLevel); break;
        case kVoiceTest: PlayVoiceTest("VTEST", false, settings.voiceLevel); break;
        case kSwitchA:
        case kSwitchC:
            (b == kSwitchA ? settings.switchA : settings.switchC) ^= 1;
            // RecordOf is called after the toggle, so this shows the pressed look of the new
            // state.
            DrawRecord(0, RecordOf(b), kLookPressed);
            Click();
            break;
        case kMusicOnOff:
            settings.bgmMuted ^= 1;
            MuteBgm(settings.bgmMuted);
            Click();
            DrawRecord(0, RecordOf(b), kLookPressed);
            // Redrawn because muting decides whether the music slider is disabled; the effect and
            // voice switches refresh their dependants likewise.
            DrawControl(0, kMusicSlider, kLookNormal, false);
            break;
        case kSeOnOff:
            // The click is heard while effects can sound: after unmuting, before muting.
            if (settings.seMuted) {
                settings.seMuted = 0;
                MuteSe(0);
                Click();
            } else {
                Click();
                settings.seMuted = 1;
                MuteSe(1);
            }
            DrawRecord(0, RecordOf(b), kLookPressed);
            DrawControl(0, kSeSlider, kLookNormal, false);
            DrawControl(0, kSeTest, kLookNormal, false);
            break;
        case kVoiceOnOff:
            settings.voiceMuted ^= 1;
            MuteVoice(settings.voiceMuted);
            Click();
            DrawRecord(0, RecordOf(b), kLookPressed);
            DrawControl(0, kVoiceSlider, kLookNormal, false);
            DrawControl(0, kVoiceTest, kLookNormal, false);
            // DrawControl greys every character while voices are muted, and shows each flag again
            // once they are not.
            for (int c = kFirstCharacter; c <= kLastCharacter; ++c) DrawControl(0, c, kLookNormal, false);
            break;
        case kAutoSlider:
        case kSpeedSlider:
            Click();
            // The value was already set by the handler that led here, so only the sound and the
            // pressed look remain.
            DrawSlider(0, b, kLookPressed);
            break;
        case kMusicSlider:
        case kSeSlider:
        case kVoiceSlider:
            // A press on the track moves the knob without a drag, so the new volume is made
            // audible here.
            ApplyLive(*SliderOf(b));
            DrawSlider(0, b, kLookPressed);
            Click();
            break;
        case kSwitchB0:
        case kSwitchB1:
            Click();
            settings.switchB = b == kSwitchB1;
            DrawControl(0, kSwitchB0, kLookNormal, false);
            DrawControl(0, kSwitchB1, kLookNormal, false);
            break;
        default:
            if (b >= kFirstCharacter && b <= kLastCharacter) {
                // Flips one bit and keeps the rest: a flag of 5 becomes 7, and the next click
                // makes it 5 again.
                settings.voiceFlags[size_t(b - kFirstCharacter)] ^= kVoiceBit;
                DrawRecord(0, RecordOf(b), kLookPressed);
                Click();
            }
            break;
    }
}

void COptionScreen::OnLButtonDown(uint32_t flags, plat::POINT point) {
    if (!open || (state != kRunning && state != kWaiting) || rightHeld || keyLatch) return;
    const Slider* s = SliderOf(HitTest(point));
    if (s) {
        // The value is stored before the base handler runs, so an OnClick that follows works with
        // the position just pressed.
        SetSliderFromMouse(*s, point.x);
        DrawSlider(0, s->button, kLookPressed);
        dragSlider = s->button;
    } else {
        dragSlider = kNoButton;
    }
    CSysScreen::OnLButtonDown(flags, point);
    FlushDirty();
}

void COptionScreen::OnLButtonUp(uint32_t flags, plat::POINT point) {
    if (!open || (state != kRunning && state != kWaiting) || keyLatch) return;
    if (okPending) {
        // OK acts when its press ends, wherever the mouse went meanwhile.
        Click();
        // The base handler is skipped, so this release cannot click the button now under the
        // pointer.
        state = kClosing;
        ApplySettings();
        return;
    }
    dragSlider = kNoButton;
    CSysScreen::OnLButtonUp(flags, point);
}

void COptionScreen::OnEnterKeyUp(uint32_t vk, uint32_t repeat, uint32_t keyFlags) {
    if (!open || (state != kRunning && state != kWaiting) || leftHeld) return;
    // The keyboard's counterpart of the release in OnLButtonUp; ending here also keeps the base
    // handler from treating the same Enter as another click.
    if (okPending) {
        Click();
        state = kClosing;
        ApplySettings();
        return;
    }
    CSysScreen::OnEnterKeyUp(vk, repeat, keyFlags);
}

void COptionScreen::OnMouseMove(uint32_t flags, plat::POINT point) {
    if (!open || (state != kRunning && state != kWaiting) || rightHeld) return;
    const Slider* s = SliderOf(dragSlider);
    if (leftHeld && s) {
        // The pointer may leave the track: the value follows its x all the same.
        SetSliderFromMouse(*s, point.x);
        // Sound follows the drag step by step, while saved still holds the old level for a cancel.
        ApplyLive(*s);
        DrawSlider(0, s->button, kLookPressed);
        FlushDirty();
        return;
    }
    CSysScreen::OnMouseMove(flags, point);
    // Ends a drag whose button release did not arrive here, so a later press elsewhere cannot go
    // on moving the old slider.
    if (!leftHeld) dragSlider = kNoButton;
}

void COptionScreen::OnRButtonDown(uint32_t flags, plat::POINT point) {
    if (!open || (state != kRunning && state != kWaiting) || leftHeld || keyLatch) return;
    CSysScreen::OnRButtonDown(flags, point);
    // With OK pending the right button must not cancel, or a revert would cross with the settings
    // about to be applied.
    if (okPending) return;
    DrawButtonPressed(kCancel, true);
    OnClick(kCancel);
    lastClicked = kCancel;
    FlushDirty();
}

void COptionScreen::OnEscKeyDown(uint32_t vk, uint32_t repeat, uint32_t keyFlags) {
    // Esc marks cancel as the button its key presses; while OK is pending it marks none.
    keyPressed = okPending ? kNoButton : kCancel;
    CSysScreen::OnEscKeyDown(vk, repeat, keyFlags);
}

void COptionScreen::StepFocusedSlider(int32_t delta, bool toEnd) {
    // With no focus the slider under the pointer is used and becomes the focus, so repeated keys
    // stay with it if the mouse moves away.
    if (focus == kNoButton) focus = hover;
    // Anything but a slider, and a slider that is muted or without sound, gives null and the key
    // does nothing.
    const Slider* s = SliderOf(FilterButton(focus));
    if (!s) return;
    int32_t& value = ValueOf(*s);
    // With toEnd only the sign of delta matters; otherwise the sum is held in range, so 250 plus 8
    // stops at 255.
    value = toEnd ? (delta < 0 ? 0 : s->max) : std::clamp(value + delta, 0, s->max);
    ApplyLive(*s);
    DrawSlider(0, s->button, kLookHover);
    FlushDirty();
}

void COptionScreen::OnLeftKeyDown(uint32_t vk, uint32_t repeat, uint32_t keyFlags) {
    // No step is made while another key press holds a button; the base handler still runs in
    // either case.
    if (const Slider* s = SliderOf(FilterButton(focus)); s && keyPressed == kNoButton)
        StepFocusedSlider(-s->step, false);
    CSysScreen::OnLeftKeyDown(vk, repeat, keyFlags);
}

void COptionScreen::OnRightKeyDown(uint32_t vk, uint32_t repeat, uint32_t keyFlags) {
    if (const Slider* s = SliderOf(FilterButton(focus)); s && keyPressed == kNoButton)
        StepFocusedSlider(s->step, false);
    CSysScreen::OnRightKeyDown(vk, repeat, keyFlags);
}

void COptionScreen::OnPageUpKeyDown(uint32_t, uint32_t, uint32_t) {
    // Checked with hover standing in for a missing focus, because the page distance must be known
    // before StepFocusedSlider settles the focus.
    const Slider* s = SliderOf(FilterButton(focus == kNoButton ? hover : focus));
    if (s) StepFocusedSlider(-s->page, false);
}

void COptionScreen::OnPageDownKeyDown(uint32_t, uint32_t, uint32_t) {
    const Slider* s = SliderOf(FilterButton(focus == kNoButton ? hover : focus));
    if (s) StepFocusedSlider(s->page, false);
}

// The 1 and -1 are directions only: Home goes to 0, End to the slider's maximum.
void COptionScreen::OnHomeKeyDown(uint32_t, uint32_t, uint32_t) { StepFocusedSlider(-1, true); }
void COptionScreen::OnEndKeyDown(uint32_t, uint32_t, uint32_t) { StepFocusedSlider(1, true); }

void COptionScreen::OnTabKeyDown(uint32_t, uint32_t, uint32_t) {
    const bool back = options.IsShiftDown();
    HoverBecomesFocus();
    const int32_t start = focus;
    // Columns 8 and 9 give the first target for Tab and Shift+Tab. Without a focus the default one
    // is tried, which also keeps kNoButton from indexing the table.
    int32_t target = focus == kNoButton ? defaultFocus : kNav[focus][back ? 9 : 8];
    // Refused targets are passed over through the alternate columns: Tab from 0 leads to 5, and if
    // 5 is refused its column 5 gives 6. The step limit ends the search when the links only circle
    // among refused buttons.
    for (int steps = 0; FilterButton(target) == kNoButton && steps < kNavCount - 1; ++steps) {
        if (target < 0 || target >= kButtons) break;
        target = back ? kNav[target][4] : kNav[target][5];
        if (target == start) break;
    }
    // Filtered once more, since the loop can also stop on a refused target; the focus then becomes
    // kNoButton and nothing is drawn. Landing on the starting button again is silent.
    const int32_t found = FilterButton(target);
    if (found != kNoButton) DrawButtonHover(found, found != start);
    FlushDirty();
    focus = found;
    // Cleared so that the pointer's old button does not compete with the new keyboard focus.
    hover = kNoButton;
}

void COptionScreen::ApplyMessageSpeed() {
    GameAppSettings& app = Host().Settings();
    // Turns the slider back into a delay: 100 is stored as 28 and gives message window 0 a text
    // delay of 28 / 4 = 7, while 128 gives 0.
    app.messageSpeed = uint8_t(128 - std::clamp(settings.messageSpeed, 0, 128));
    CVramManager* vram = Host().GetVram();
    // The setting above is stored in any case; the window is changed only while the script's text
    // speed is in force.
    if (options.IsTextSpeedOn() && vram) vram->WndSetTextDelay(0, app.messageSpeed / 4);
}

void COptionScreen::ApplySettings() {
    GameAppSettings& app = Host().Settings();
    SystemBlock& block = options.SystemData().block;
    // Compared with the mode in force now rather than with saved, so no switch is made when the
    // game is already in the wanted mode.
    if (settings.fullScreen != (app.fullScreen ? 1 : 0)) options.SetDisplayMode(settings.fullScreen != 0);
    if (settings.messageSpeed != saved.messageSpeed) ApplyMessageSpeed();
    // Effect and voice mutes are written only when they differ from the opening state, whereas the
    // levels and the music switch are written on each OK.
    if (settings.seMuted != saved.seMuted) {
        MuteSe(settings.seMuted);
        app.seOn = !settings.seMuted;
    }
    SetSeVolume(uint8_t(settings.seLevel));
    app.seLevel = uint8_t(settings.seLevel);
    MuteBgm(settings.bgmMuted);
    app.bgmOn = !settings.bgmMuted;
    SetBgmVolume(uint8_t(settings.bgmLevel));
    app.bgmLevel = uint8_t(settings.bgmLevel);
    if (settings.voiceMuted != saved.voiceMuted) {
        MuteVoice(settings.voiceMuted);
        app.voiceOn = !settings.voiceMuted;
    }
    SetVoiceVolume(uint8_t(settings.voiceLevel));
    app.voiceLevel = uint8_t(settings.voiceLevel);
    if (settings.switchA != saved.switchA) {
        // Block and variable are set together, since the script reads the variable and
        // OnGameLoaded later refills it from the block.
        block.optionSwitchA = settings.switchA;
        options.SetVariable(kSwitchAVariable, settings.switchA);
    }
    if (settings.switchB != saved.switchB) {
        block.optionSwitchB = settings.switchB;
        options.SetVariable(kSwitchBVariable, settings.switchB);
    }
    if (settings.switchC != saved.switchC) block.quickWithoutAsking = settings.switchC;
    if (settings.skipKind != saved.skipKind) {
        // The new kind is stored first; the two tests below then look at the old kind, still held
        // in saved.
        block.skipButtonKind = uint8_t(settings.skipKind);
        // A skip of the old kind that runs is switched off by its own command.
        if (saved.skipKind == 0 && options.IsSkipping()) options.PostCommand(kCmdMessageSkip);
        if (saved.skipKind == 1 && (options.GetSkipModeBits() & 2)) options.PostCommand(kCmdReadSkip);
    }
    // Reverses LoadSettings: 20 is stored as 6, and the results lie in 1..26. A stored 0, shown as
    // 25, stays 0 unless the slider is changed.
    if (settings.autoSpeed != saved.autoSpeed) block.autoSpeed = uint8_t(26 - settings.autoSpeed);
    if (settings.effectSpeed != saved.effectSpeed) block.effectSpeed = uint8_t(settings.effectSpeed);
    // Copied without a comparison; toggled characters take effect here and nowhere earlier.
    std::copy_n(settings.voiceFlags.begin(), kCharacters, block.voiceFlags);
}

// Undoes what was made audible and brings the matching fields of settings back to saved. Switches,
// skip kind, auto speed, effect speed and voice flags need no undoing: they reach the system block
// only through ApplySettings, and the next Open starts from a fresh copy.
void COptionScreen::RevertSettings() {
    GameAppSettings& app = Host().Settings();
    // The display mode changes only with OK, so there is nothing to put back
    // there; the rest is what the screen made heard while it was open.
    if (settings.messageSpeed != saved.messageSpeed) {
        // Must be set before the call, because ApplyMessageSpeed reads its value from settings.
        settings.messageSpeed = saved.messageSpeed;
        ApplyMessageSpeed();
    }
    // Tested against the edited state, so these fields must not be restored until the mutes have
    // been compared.
    if (settings.seMuted != saved.seMuted) MuteSe(saved.seMuted);
    app.seOn = !saved.seMuted;
    SetSeVolume(uint8_t(saved.seLevel));
    app.seLevel = uint8_t(saved.seLevel);
    MuteBgm(saved.bgmMuted);
    app.bgmOn = !saved.bgmMuted;
    SetBgmVolume(uint8_t(saved.bgmLevel));
    app.bgmLevel = uint8_t(saved.bgmLevel);
    if (settings.voiceMuted != saved.voiceMuted) MuteVoice(saved.voiceMuted);
    app.voiceOn = !saved.voiceMuted;
    SetVoiceVolume(uint8_t(saved.voiceLevel));
    app.voiceLevel = uint8_t(saved.voiceLevel);
    settings.fullScreen = saved.fullScreen;
    settings.seMuted = saved.seMuted;
    settings.seLevel = saved.seLevel;
    settings.bgmMuted = saved.bgmMuted;
    settings.bgmLevel = saved.bgmLevel;
    settings.voiceMuted = saved.voiceMuted;
    settings.voiceLevel = saved.voiceLevel;
}

void COptionScreen::OnTitleConfirmed(bool yes) {
    if (!yes) return;  // back on top, the screen resumes through OnWaiting
    // Going to the title counts as a cancel, so edits not confirmed with OK are dropped first.
    RevertSettings();
    options.ReturnToTitle();
    // Makes OnClosing take the branch that shows the title picture at once instead of fading back
    // to the game.
    returnToTitle = 1;
    mgr.SetTitleRequested();
    state = kClosing;
}
