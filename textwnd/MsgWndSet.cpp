/*
 * Passes requests on to the message windows and absorbs those that have no window to go to.
 * Nothing works until CreateWindows has filled the slots; before that, requests are dropped and
 * questions get a neutral answer. Input, updates and drawing run through the windows in number
 * order, while a numbered request is looked up through Window, which checks the range. Keys go by
 * currentWindow, which opening a choice sets, and the log operations go to window 0. The text and
 * layout work itself is done by the windows.
 */
#include "textwnd/MsgWndSet.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "textwnd/MsgWnd.h"

CMsgWndSet::CMsgWndSet(CMsgWndHost* host, CMsgWndTextHost* textHost) : host(host), textHost(textHost) {}

// Defined here because the unique_ptr members need the full CMsgWnd type to delete the windows,
// and the header only declares it.
CMsgWndSet::~CMsgWndSet() = default;

bool CMsgWndSet::CreateWindows() {
    // The old windows go before the first new one is made, so pointers got from Window earlier are
    // dead after this call. If window 3 cannot be made, 0 to 2 stay in place and 3 to 7 stay null.
    for (auto& w : windows) w.reset();
    for (int n = 0; n < kWindowCount; ++n) {
        windows[size_t(n)].reset(new (std::nothrow) CMsgWnd(host, textHost));
        if (!windows[size_t(n)]) return false;
        windows[size_t(n)]->keepsBacklog = n == 0;
    }
    return true;
}

CMsgWnd* CMsgWndSet::Window(int32_t n) const {
    // The range is tested on the signed number, before the cast: -1 as size_t would be a huge
    // index.
    return n >= 0 && n < kWindowCount ? windows[size_t(n)].get() : nullptr;
}

// ---- all windows ----------------------------------------------------------------

void CMsgWndSet::UpdateAll() {
    for (auto& w : windows)
        if (w) w->Update();
}

uint32_t CMsgWndSet::UpdateWakeDelay() const {
    // The largest value is neutral for the minimum: answers of 40 and 15 give 15, and with no
    // windows it comes back unchanged.
    uint32_t wake = UINT32_MAX;
    for (const auto& w : windows)
        if (w) wake = std::min(wake, w->UpdateWakeDelay());
    return wake;
}

void CMsgWndSet::DrawAll(CSurface* target, plat::POINT origin, const plat::RECT& rect) {
    for (auto& w : windows)
        if (w) w->DrawOnto(target, origin, rect);
}

void CMsgWndSet::OnLButtonDown(uint32_t flags, int32_t sx, int32_t sy) {
    // Nothing stops the event at the first window that uses it, so overlapping windows both
    // receive the same click. The release and the move below work alike.
    for (auto& w : windows)
        if (w) w->OnLButtonDown(flags, sx, sy);
}

void CMsgWndSet::OnLButtonUp(uint32_t flags, int32_t sx, int32_t sy) {
    for (auto& w : windows)
        if (w) w->OnLButtonUp(flags, sx, sy);
}

void CMsgWndSet::OnMouseMove(uint32_t flags, int32_t sx, int32_t sy) {
    for (auto& w : windows)
        if (w) w->OnMouseMove(flags, sx, sy);
}

bool CMsgWndSet::AnyWaitingClick() const {
    for (auto& w : windows)
        if (w && w->state == CMsgWnd::kWaitClick) return true;
    return false;
}

void CMsgWndSet::StopTypingAll() {
    for (auto& w : windows)
        if (w) w->StopTyping();
}

bool CMsgWndSet::AnySliding() const {
    for (auto& w : windows)
        if (w && w->IsSliding()) return true;
    return false;
}

void CMsgWndSet::ActivateAll(plat::POINT point) {
    for (auto& w : windows)
        if (w) w->Activate(point);
}

// ---- window n -------------------------------------------------------------------

bool CMsgWndSet::LoadParts(int32_t n, const char* frame, const char* part1, const char* hitMask,
                           const char* part2, const char* buttonA, const char* buttonB) {
    CMsgWnd* w = Window(n);
    // A missing window and a failed load both return here, before this function touches the button
    // names or the message rectangle.
    if (!w || !w->LoadParts(frame, part1, hitMask, part2)) return false;
    w->SetButtonImageNames(buttonA, buttonB);
    // As long as messageRectSet is clear, each load works the rectangle out again from the
    // window's size; once it is set, a load keeps the rectangle.
    if (!w->messageRectSet) w->messageRect = plat::RECT{16, 16, w->width + 16, w->height + 16};
    return true;
}

void CMsgWndSet::SetPosition(int32_t n, int32_t x, int32_t y) {
    // The pointer is tested in the if that declares it, so a bad number skips the call and the
    // caller gets no sign that the request was dropped.
    if (CMsgWnd* w = Window(n)) w->Move(x, y);
}

void CMsgWndSet::SetCharName(int32_t n, int32_t slot, const char* text) {
    if (CMsgWnd* w = Window(n)) w->SetCharName(slot, text);
}

void CMsgWndSet::SetTextDelay(int32_t n, int32_t ms) {
    if (CMsgWnd* w = Window(n)) w->messageSpeed = ms;
}

void CMsgWndSet::SetFontSize(int32_t n, int32_t size) {
    if (CMsgWnd* w = Window(n)) w->SetFontSize(size);
}

void CMsgWndSet::SetFontStyleBits(int32_t n, int32_t bits) {
    if (CMsgWnd* w = Window(n)) w->SetFontStyleBits(bits);
}

void CMsgWndSet::SetFontStyle(int32_t n, int32_t which, int32_t value, int32_t rebuild) {
    if (CMsgWnd* w = Window(n)) w->SetFontStyle(which, value, rebuild);
}

void CMsgWndSet::SetColour(int32_t n, int32_t slot, plat::COLORREF colour) {
    if (CMsgWnd* w = Window(n)) w->SetColour(slot, colour);
}

void CMsgWndSet::SetMessageRect(int32_t n, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (CMsgWnd* w = Window(n)) w->SetMessageRect(left, top, right, bottom);
}

void CMsgWndSet::SetFacePos(int32_t n, int32_t x, int32_t y) {
    if (CMsgWnd* w = Window(n)) {
        w->faceX = x;
        w->faceY = y;
    }
}

void CMsgWndSet::OpenText(int32_t n) {
    if (CMsgWnd* w = Window(n)) w->OpenText();
}

void CMsgWndSet::OpenTextSliding(int32_t n, int32_t duration) {
    if (CMsgWnd* w = Window(n)) w->OpenTextSliding(duration);
}

void CMsgWndSet::CloseText(int32_t n) {
    if (CMsgWnd* w = Window(n)) w->CloseText();
}

void CMsgWndSet::CloseTextSliding(int32_t n, int32_t duration) {
    if (CMsgWnd* w = Window(n)) w->CloseTextSliding(duration);
}

void CMsgWndSet::SlideShowHide(int32_t n, int32_t hide) {
    if (CMsgWnd* w = Window(n)) w->SlideShowHide(hide);
}

int32_t CMsgWndSet::GetOpenState(int32_t n) const {
    const CMsgWnd* w = Window(n);
    // A hidden window still counts as open: with created and frameOpen set but shown clear the
    // answer is 2, so a nonzero answer does not mean visible.
    if (!w || !w->created || !w->frameOpen) return 0;
    return w->shown ? 1 : 2;
}

void CMsgWndSet::PutMessage(int32_t n, const uint8_t* stream, int32_t length) {
    if (CMsgWnd* w = Window(n)) w->PutMessage(stream, length);
}

void CMsgWndSet::StartMultiLine(int32_t n, const uint8_t* stream, int32_t length) {
    if (CMsgWnd* w = Window(n)) w->StartMultiLine(stream, length);
}

void CMsgWndSet::SetMultiLineStream(int32_t n, const uint8_t* stream, int32_t length, int32_t line) {
    if (CMsgWnd* w = Window(n)) w->SetMultiLineStream(stream, length, line);
}

void CMsgWndSet::OpenChoice(int32_t n, int32_t count, int32_t optionBits) {
    CMsgWnd* w = Window(n);
    if (!w) return;
    // Set only once the window is known to exist, so a bad number does not take the keys away from
    // the present window, and the cast fits. Closing the choice does not reset it: after a choice
    // in window 3, keys go there until another window opens one.
    currentWindow = uint8_t(n);
    w->OpenChoice(count, optionBits);
}

void CMsgWndSet::CloseChoice(int32_t n) {
    if (CMsgWnd* w = Window(n)) w->CloseChoice();
}

void CMsgWndSet::SetChoiceItem(int32_t n, int32_t i, const char* text, int32_t x, int32_t y, int32_t w,
                               int32_t h) {
    if (CMsgWnd* wnd = Window(n)) wnd->SetChoiceItem(i, text, x, y, w, h);
}

void CMsgWndSet::ClearChoices(int32_t n) {
    if (CMsgWnd* w = Window(n)) w->ClearChoices();
}

void CMsgWndSet::ShuffleChoices(int32_t n) {
    if (CMsgWnd* w = Window(n)) w->ShuffleChoices();
}

void CMsgWndSet::AddLabel(int32_t n, const char* text, int32_t x, int32_t y, int32_t w, int32_t h,
                          plat::COLORREF colour1, plat::COLORREF colour2) {
    if (CMsgWnd* wnd = Window(n)) wnd->AddLabel(text, x, y, w, h, colour1, colour2);
}

void CMsgWndSet::ChoiceInput(int32_t n, int32_t variable, int32_t mode) {
    if (CMsgWnd* w = Window(n)) w->ChoiceInput(variable, mode);
}

void CMsgWndSet::SetChoiceColours(int32_t n, const plat::COLORREF colours[6]) {
    // An array parameter is a plain pointer, so the 6 is not enforced. Null is turned away here,
    // but the caller must see to the six colours.
    if (CMsgWnd* w = Window(n); w && colours) w->SetChoiceColours(colours);
}

CSurface* CMsgWndSet::GetFrameImage(int32_t n) const {
    const CMsgWnd* w = Window(n);
    return w ? w->GetFrameImage() : nullptr;
}

// ---- the current window -----------------------------------------------------------

void CMsgWndSet::OnKeyDown(int32_t key) {
    // currentWindow starts at 0 and changes only in OpenChoice, so it stays within 0 to 7; null
    // here means that window was not made.
    if (CMsgWnd* w = Window(currentWindow)) w->OnKeyDown(uint32_t(key));
}

void CMsgWndSet::OnKeyUp(int32_t key) {
    if (CMsgWnd* w = Window(currentWindow)) w->OnKeyUp(uint32_t(key));
}

// ---- window 0 ---------------------------------------------------------------------

uint32_t CMsgWndSet::GetPageCharCount() const { return Window0() ? Window0()->pageCharCount : 0; }

void CMsgWndSet::SetPageCharCount(uint32_t count) {
    if (CMsgWnd* w = Window0()) w->pageCharCount = count;
}

void CMsgWndSet::AddVoicePrefix(int32_t character, const char* prefix) {
    if (CMsgWnd* w = Window0()) w->AddVoicePrefix(character, prefix);
}

void CMsgWndSet::SetDefaultSpeaker(int32_t character) {
    // Only the low eight bits are kept, so character numbers must lie in 0 to 255; 256 would
    // become 0.
    if (CMsgWnd* w = Window0()) w->defaultCharacter = uint8_t(character);
}

bool CMsgWndSet::HasBacklog() const { return Window0() && Window0()->HasBacklog(); }

void CMsgWndSet::ResetLog() {
    if (CMsgWnd* w = Window0()) w->ResetLog();
}

void CMsgWndSet::RelayoutLog() {
    if (CMsgWnd* w = Window0()) w->LayoutLog();
}

int32_t CMsgWndSet::GetLogPageCount() const { return Window0() ? Window0()->GetPageCount() : 0; }

bool CMsgWndSet::GetLogPageVoice(int32_t page, char* buffer) const {
    // The buffer's size is not passed along, so the caller has to provide enough room for the
    // name.
    return Window0() && buffer && Window0()->GetPageVoice(page, buffer);
}

bool CMsgWndSet::GetLogPageEntry(int32_t page, CLogEntry* entry) const {
    return Window0() && entry && Window0()->GetPageEntry(page, entry);
}

int32_t CMsgWndSet::GetLogPageSpeaker(int32_t page) const {
    CLogEntry entry;
    // The answer -1 covers a missing window and a page whose entry cannot be had alike.
    return GetLogPageEntry(page, &entry) ? entry.speakerId : -1;
}

bool CMsgWndSet::DrawLogToScreen(int32_t page, int32_t x, int32_t y, CSurface* surface, plat::RECT* outRect,
                                 int32_t size, uint32_t colour, uint32_t shadowColour, int32_t spacing,
                                 int32_t extraHeight) {
    CMsgWnd* w = Window0();
    // Only the window is checked here; surface and outRect are passed on as given, null included.
    return w &&
           w->DrawLogToScreen(page, x, y, surface, outRect, size, colour, shadowColour, spacing, extraHeight);
}

void CMsgWndSet::SetLogRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (CMsgWnd* w = Window0()) w->SetLogRect(left, top, right, bottom);
}

void CMsgWndSet::SetLogColours(uint32_t colour1, uint32_t colour2) {
    if (CMsgWnd* w = Window0()) w->SetLogColours(colour1, colour2);
}

void CMsgWndSet::SetPageCounter(const int32_t values[6]) {
    if (CMsgWnd* w = Window0(); w && values) w->SetPageCounter(values);
}

void CMsgWndSet::SetLogCharsPerLine(int32_t count) {
    if (CMsgWnd* w = Window0()) w->SetLogCharsPerLine(count);
}

void CMsgWndSet::SetLogLineMetrics(int32_t gap, int32_t value) {
    if (CMsgWnd* w = Window0()) w->SetLogLineMetrics(gap, value);
}
