/*
 * Runs screens held by id as a stack: an opener activates its screen and pushes the id, Tick
 * updates the topmost entry and pops it once Update returns false, and the input handlers forward
 * to that same entry. The first open also captures the game picture, which then stays while
 * further screens open above it. When the last entry is popped, Drain clears the pending requests
 * and hands control back to the game. Init has to run before the openers can find a screen, unless
 * SetScreen has supplied one.
 */
#include "screens/SysScreenMgr.h"

#include <algorithm>

#include "graphics/Surface.h"
#include "platform/Input.h"
#include "screens/BacklogScreen.h"
#include "screens/ConfirmScreen.h"
#include "screens/LoadScreen.h"
#include "screens/MenuScreen.h"
#include "screens/SaveScreen.h"
#include "screens/SysScreen.h"
#include "screens/SysScreenMgrHost.h"
#include "screens/TitleScreen.h"
#include "sound/DSoundMgr.h"
#include "sound/SoundChannels.h"

namespace {

// The keys the joystick's bits 0..6 stand for: up, down, left, right, button 1
// (Enter), button 2 (Esc), button 3 (Space).
constexpr uint32_t kJoystickKeys[7] = {plat::VK_UP,     plat::VK_DOWN,   plat::VK_LEFT, plat::VK_RIGHT,
                                       plat::VK_RETURN, plat::VK_ESCAPE, plat::VK_SPACE};
constexpr uint16_t kButton1Bit = 1u << 4;

// Every screen the game has, by id; ids without a screen yet stay empty.
std::unique_ptr<CSysScreen> MakeScreen(int id, CSysScreenMgr& mgr) {
    // An id without a case, such as kOptions, gets null; the openers then refuse that id unless
    // SetScreen has filled its slot.
    switch (id) {
        case CSysScreenMgr::kSave: return std::make_unique<CSaveScreen>(mgr);
        case CSysScreenMgr::kLoad: return std::make_unique<CLoadScreen>(mgr);
        case CSysScreenMgr::kConfirm: return std::make_unique<CConfirmScreen>(mgr);
        case CSysScreenMgr::kMenu: return std::make_unique<CMenuScreen>(mgr);
        case CSysScreenMgr::kTitle: return std::make_unique<CTitleScreen>(mgr);
        case CSysScreenMgr::kBacklog: return std::make_unique<CBacklogScreen>(mgr);
        default: return nullptr;
    }
}

}  // namespace

CSysScreenMgr::CSysScreenMgr(CSysScreenMgrHost& host) : host(host) { stack.fill(-1); }

CSysScreenMgr::~CSysScreenMgr() {
    // The screens go first: their planes may point at the snapshot and the strip.
    for (auto& screen : screens) screen.reset();
}

bool CSysScreenMgr::Init() {
    // Slots already filled through SetScreen are kept, so a screen of one's own can be put in
    // place before Init.
    for (int id = 0; id <= kTitle; ++id)
        if (!screens[size_t(id)]) screens[size_t(id)] = MakeScreen(id, *this);
    // One column of thumbnails, 96 wide and 72 * 60 = 4320 high. The member is set only once the
    // surface exists, so a failure leaves no half-made strip behind.
    auto strip = std::make_unique<CSurface>();
    if (!strip->CreateBlack32(kThumbWidth, kThumbHeight * kThumbCount, false)) return false;
    thumbnails = std::move(strip);
    // The strip must already be in its member, since the call passes no surface. The result is not
    // checked: Init succeeds even when no thumbnail could be read.
    host.LoadAllThumbnails();
    joystickPresent = JoystickPresent() ? 1 : 0;
    return true;
}

// An id out of range destroys the screen passed in. The stack holds ids, not pointers, so an entry
// for a replaced screen leads to the new one.
void CSysScreenMgr::SetScreen(int id, std::unique_ptr<CSysScreen> screen) {
    if (id >= 0 && id < kScreenSlots) screens[size_t(id)] = std::move(screen);
}

CSysScreen* CSysScreenMgr::GetScreen(int id) const {
    return id >= 0 && id < kScreenSlots ? screens[size_t(id)].get() : nullptr;
}

// Null has two causes: an empty stack, or an entry whose slot holds no screen. Tick pops the
// second kind.
CSysScreen* CSysScreenMgr::Top() const { return top >= 0 ? GetScreen(stack[size_t(top)]) : nullptr; }

// The stack grows only after everything else has succeeded, so a refused open leaves it as it was.
// A screen that is already open is not opened again, but its id is pushed once more and can stand
// in the stack twice.
bool CSysScreenMgr::OpenScreen(int id, const std::function<bool(CSysScreen&)>& open) {
    CSysScreen* screen = GetScreen(id);
    // A full stack refuses the open rather than writing past its end.
    if (!screen || top + 1 >= kStackSize) return false;
    if (!IsAnyScreenOpen()) {
        // The first screen freezes the game picture; later ones keep it, so the
        // snapshot shows the screens below them.
        std::unique_ptr<CSurface> picture(host.CaptureScreen());
        if (!picture) return false;
        snapshot = std::move(picture);
    }
    bool opened = true;
    if (!screen->open) {
        // Activation comes before the screen's own opening and uses the cursor position of the
        // last Tick, not a fresh one.
        screen->Activate(mousePoint);
        opened = open(*screen);
    }
    if (!opened) return false;
    stack[size_t(++top)] = id;
    return true;
}

bool CSysScreenMgr::OpenOptions() {
    return OpenScreen(kOptions, [](CSysScreen& s) { return s.Open(); });
}
bool CSysScreenMgr::OpenSave() {
    return OpenScreen(kSave, [](CSysScreen& s) { return s.Open(); });
}
bool CSysScreenMgr::OpenLoad() {
    return OpenScreen(kLoad, [](CSysScreen& s) { return s.Open(); });
}
bool CSysScreenMgr::OpenMenu() {
    return OpenScreen(kMenu, [](CSysScreen& s) { return s.Open(); });
}
bool CSysScreenMgr::OpenBacklog() {
    return OpenScreen(kBacklog, [](CSysScreen& s) { return s.Open(); });
}

// The lambda may capture by reference and move the callback out because OpenScreen runs it at most
// once, before returning. If the confirmation is already open it does not run, and the new message
// and callback are not taken over.
bool CSysScreenMgr::OpenConfirm(const char* message, ConfirmCallback callback) {
    return OpenScreen(kConfirm, [&](CSysScreen& s) {
        auto* confirm = dynamic_cast<CConfirmScreen*>(&s);
        return confirm != nullptr && confirm->OpenWith(message, std::move(callback));
    });
}

bool CSysScreenMgr::OpenTitle(int resultVariable) {
    // The title screen opens through its argument form with the result variable.
    return OpenScreen(kTitle, [resultVariable](CSysScreen& s) {
        s.OpenWithArg(resultVariable);
        return s.open != 0;
    });
}

// Goes by the screens' own open flags, not by the stack: a screen that has closed itself no longer
// counts, though its entry stays until the next Tick.
bool CSysScreenMgr::IsAnyScreenOpen() const {
    return std::any_of(screens.begin(), screens.end(), [](const auto& s) { return s && s->open; });
}

bool CSysScreenMgr::IsScreenOpen(int id) const {
    const CSysScreen* screen = GetScreen(id);
    return screen != nullptr && screen->open;
}

bool CSysScreenMgr::IsGameShownBy(int id) const {
    const CSysScreen* screen = GetScreen(id);
    return screen != nullptr && screen->gameShown;
}

bool CSysScreenMgr::IsGameShown() const {
    return std::all_of(screens.begin(), screens.end(),
                       [](const auto& s) { return !s || !s->open || s->gameShown; });
}

// Stops at the first screen that answers false; screens with higher ids are then not told.
bool CSysScreenMgr::NotifyGameLoaded() {
    for (auto& screen : screens)
        if (screen && !screen->OnGameLoaded()) return false;
    return true;
}

void CSysScreenMgr::SetScreenKind(int id, int kind) {
    if (CSysScreen* screen = GetScreen(id)) screen->kind = kind;
}

void CSysScreenMgr::SetScreenString(int id, int index, const char* text) {
    if (CSysScreen* screen = GetScreen(id)) screen->SetString(index, text);
}

void CSysScreenMgr::ResetScreen(int id) {
    if (CSysScreen* screen = GetScreen(id)) {
        screen->EndRunningFade();
        screen->Reset();
    }
}

// Source point and target corner are the same, so snapshot coordinates are those of the window.
void CSysScreenMgr::PaintSnapshot(plat::DC* dc, const plat::RECT& rect) {
    if (snapshot && dc) snapshot->BltToDC(dc, &rect, plat::POINT{rect.left, rect.top});
}

bool CSysScreenMgr::PlaySystemSound(const char* name, bool optional, int level) {
    // The system sounds belong to no screen in particular: the options screen
    // plays them when it exists, else the first screen there is.
    for (auto& screen : screens)
        if (screen) return screen->PlaySysSound(name, optional, level);
    return false;
}

void CSysScreenMgr::Tick(uint32_t now) {
    mousePoint = host.CursorClientPos();
    if (joystickPresent) PollJoystick(now);
    if (top >= 0) {
        CSysScreen* screen = Top();
        if (screen && screen->Update(now, mousePoint)) return;
        // At most one entry leaves per tick. With the menu below the confirmation, the stack 4, 3
        // becomes 4, -1; the menu is activated now and gets its first Update on the next tick.
        stack[size_t(top--)] = -1;
        if (top >= 0) {
            if (CSysScreen* below = Top()) below->Activate(mousePoint);
            return;
        }
        Drain();
        return;
    }
    FreeIdleSystemChannels();
}

// The shorter wait wins: with a joystick and a screen asking for 100 ms the answer is 30, without
// the joystick 100.
uint32_t CSysScreenMgr::TickWakeDelay(uint32_t now) const {
    constexpr uint32_t kJoystickPollMs = 30;
    uint32_t wake = joystickPresent ? kJoystickPollMs : UINT32_MAX;
    if (top >= 0) {
        const CSysScreen* screen = Top();
        // A screen whose Update ends it is taken off at the next tick.
        wake = std::min(wake, screen ? screen->WakeDelay(now) : 0u);
    }
    return wake;
}

void CSysScreenMgr::PollJoystick(uint32_t now) {
    // Buttons 4..8 post nothing, so they take no part in the comparison: a held
    // button 5 would otherwise turn every pass into a change.
    const uint16_t bits = ReadJoystick() & kJoystickKeyBits;
    const bool same = bits == joystickHeld;
    // The signed difference keeps the comparison right when the 32-bit clock wraps. A button
    // pressed at 1000 sets the limit to 1500, so its first repeat comes on a pass after 1500 and
    // later ones more than 30 ms apart.
    if (same && int32_t(nextRepeat - now) >= 0) return;
    nextRepeat = now + (same ? kRepeatPeriodMs : kRepeatDelayMs);
    // Bits held before and gone now. Held 0x11 (up and button 1) followed by 0x01 gives 0x10:
    // Enter goes up and the click is sent, once per release however long the button was held.
    const uint16_t released = joystickHeld & uint16_t(~bits);
    for (int bit = 0; bit < 7; ++bit) {
        if (!(released & (1u << bit))) continue;
        host.PostKey(false, kJoystickKeys[bit]);
        if ((1u << bit) == kButton1Bit) host.ClickAdvance();
    }
    // Every key still held is posted again, not just new ones; this is what makes the auto-repeat.
    for (int bit = 0; bit < 7; ++bit)
        if (bits & (1u << bit)) host.PostKey(true, kJoystickKeys[bit]);
    joystickHeld = bits;
}

void CSysScreenMgr::Drain() {
    loadDone = 0;
    titleRequested = 0;
    // Presses made while the screens were up must not reach the game.
    plat::GetAsyncKeyState(plat::VK_LBUTTON);
    // The results are dropped because the read itself is the point: as with the Win32 call of this
    // name, it uses up the key's pressed-since-last-read mark.
    plat::GetAsyncKeyState(plat::VK_RBUTTON);
    plat::GetAsyncKeyState(plat::VK_RETURN);
    host.ScreensDrained(mousePoint);
}

// A channel is freed once, on the first pass that finds it silent after an earlier pass saw it
// playing. Tick comes here only with an empty stack, so screens keep their channels while they are
// up.
void CSysScreenMgr::FreeIdleSystemChannels() {
    CDSoundMgr* channels = host.Channels();
    if (!channels) return;
    for (size_t i = 0; i < channelBusy.size(); ++i) {
        const int channel = sound_channel::kFirstSystem + int(i);
        if (channels->IsPlaying(channel)) {
            channelBusy[i] = 1;
        } else if (channelBusy[i]) {
            channels->FreeChannel(channel);
            channelBusy[i] = 0;
        }
    }
}

// Input goes to the topmost screen alone; with an empty stack this and the handlers below do
// nothing.
void CSysScreenMgr::OnLButtonDown(uint32_t flags, plat::POINT pt) {
    if (CSysScreen* s = Top()) s->OnLButtonDown(flags, pt);
}
void CSysScreenMgr::OnLButtonUp(uint32_t flags, plat::POINT pt) {
    if (CSysScreen* s = Top()) s->OnLButtonUp(flags, pt);
}
void CSysScreenMgr::OnRButtonDown(uint32_t flags, plat::POINT pt) {
    if (CSysScreen* s = Top()) s->OnRButtonDown(flags, pt);
}
void CSysScreenMgr::OnRButtonUp(uint32_t flags, plat::POINT pt) {
    if (CSysScreen* s = Top()) s->OnRButtonUp(flags, pt);
}
void CSysScreenMgr::OnMButtonDown(uint32_t flags, plat::POINT pt) {
    if (CSysScreen* s = Top()) s->OnMButtonDown(flags, pt);
}
void CSysScreenMgr::OnMButtonUp(uint32_t flags, plat::POINT pt) {
    if (CSysScreen* s = Top()) s->OnMButtonUp(flags, pt);
}
void CSysScreenMgr::OnMouseMove(uint32_t flags, plat::POINT pt) {
    if (CSysScreen* s = Top()) s->OnMouseMove(flags, pt);
}
void CSysScreenMgr::OnMouseWheel(uint32_t flags, int16_t delta, plat::POINT pt) {
    if (CSysScreen* s = Top()) s->OnMouseWheel(flags, delta, pt);
}
void CSysScreenMgr::OnKeyDown(uint32_t vk, uint32_t repeat, uint32_t keyFlags) {
    if (CSysScreen* s = Top()) s->OnKeyDown(vk, repeat, keyFlags);
}
void CSysScreenMgr::OnKeyUp(uint32_t vk, uint32_t repeat, uint32_t keyFlags) {
    if (CSysScreen* s = Top()) s->OnKeyUp(vk, repeat, keyFlags);
}

bool CSysScreenMgr::JoystickPresent() { return plat::HasJoystick(); }
// Keeps the four directions and eight buttons, bits 0..11; PollJoystick narrows them further to
// the seven that stand for keys.
uint16_t CSysScreenMgr::ReadJoystick() { return uint16_t(plat::GetJoystickBits() & 0x0FFF); }
