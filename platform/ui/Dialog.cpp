/*
 * Runs a dialog's state: its bounds, focus, keyboard and wheel input, and the result it ends with.
 * HandleKey and HandleWheel turn messages into focus moves, Press or Scroll; those two update the
 * control first and then notify the panel that holds it. Panels() sets the order in which the
 * default button is looked for and Tab walks. Enter and Space act on release, so the press is
 * remembered between messages, and ResetInput drops whatever is pending.
 */
#include "platform/ui/Dialog.h"

#include <algorithm>

#include "platform/Input.h"
#include "platform/TextCodec.h"
#include "platform/Window.h"

namespace plat::ui {

Dialog::Dialog(std::string_view captionCp932) {
    SetCaption(captionCp932);
    SetOwnerDialog(this);
}

Dialog::~Dialog() = default;

void Dialog::SetCaption(std::string_view captionCp932) {
    caption_.assign(captionCp932);
    captionUtf8_ = Cp932ToUtf8(captionCp932);
}

void Dialog::SetBounds(const RECT& bounds) {
    bounds_ = bounds;
    SetOrigin(POINT{bounds.left + kFrame, bounds.top + kFrame + kCaptionHeight});
}

void Dialog::CenterClient(SIZE client) {
    const int width = client.cx + 2 * kFrame;
    const int height = client.cy + 2 * kFrame + kCaptionHeight;
    const int left = (kScreenWidth - width) / 2;
    // A dialog taller than the screen starts at 0 and its bottom is cut to the screen height, so
    // ClientSize() can then be less than asked.
    const int top = std::max(0, (kScreenHeight - height) / 2);
    SetBounds(RECT{left, top, left + width, std::min(kScreenHeight, top + height)});
}

SIZE Dialog::ClientSize() const {
    return SIZE{bounds_.Width() - 2 * kFrame, bounds_.Height() - 2 * kFrame - kCaptionHeight};
}

void Dialog::EndDialog(int result) {
    result_ = result;
    ended_ = true;
}

std::vector<Panel*> Dialog::Panels() { return {this}; }

Panel* Dialog::PanelOf(const Control* control) {
    if (!control) return nullptr;
    for (Panel* p : Panels())
        for (const auto& c : p->Controls())
            if (c.get() == control) return p;
    return nullptr;
}

void Dialog::SetFocus(Control* control) {
    // A control outside the panels leaves the focus as it was, while nullptr clears it.
    if (control && !PanelOf(control)) return;
    // Moving the focus away gives up a held Space, so its release presses nothing.
    if (control != spacePressed_) spacePressed_ = nullptr;
    focus_ = control;
}

Control* Dialog::DefaultButton() {
    for (Panel* p : Panels()) {
        if (!p->IsPanelVisible()) continue;
        for (const auto& c : p->Controls())
            if (c->GetKind() == Kind::kPushButton && c->HasStyle(kDefault) && c->IsInteractive())
                return c.get();
    }
    return nullptr;
}

void Dialog::Press(Control& control) {
    Panel* panel = PanelOf(&control);
    if (!panel || !control.IsInteractive()) return;
    if (control.HasStyle(kAutoCheck)) {
        if (control.GetKind() == Kind::kCheckBox) {
            control.SetCheck(!control.IsChecked());
        } else if (control.GetKind() == Kind::kRadio) {
            // Auto-check radio buttons in the group are set in one pass, before OnClicked, so the
            // handler reads the new choice.
            for (Control* c : GroupOf(&control))
                if (c->GetKind() == Kind::kRadio && c->HasStyle(kAutoCheck)) c->SetCheck(c == &control);
        }
    }
    panel->OnClicked(control);
}

void Dialog::Scroll(Control& slider, int pos) {
    Panel* panel = PanelOf(&slider);
    if (!panel || !slider.IsInteractive() || slider.GetKind() != Kind::kSlider) return;
    const int before = slider.Pos();
    slider.SetPos(pos);
    // Compared after SetPos has clamped: at 100 in a range of 0 to 100, a step to 101 ends at 100
    // and sends no OnScroll.
    if (slider.Pos() != before) panel->OnScroll(slider);
}

void Dialog::OnClicked(Control& control) {
    if (control.GetKind() != Kind::kPushButton) return;
    if (control.Id() == IDCANCEL) {
        OnCancel();
    } else {
        EndDialog(control.Id());
    }
}

// ---------------------------------------------------------------- focus walk

std::vector<Control*> Dialog::GroupOf(Control* control) {
    Panel* panel = PanelOf(control);
    if (!panel) return {};
    const auto& all = panel->Controls();
    size_t at = 0;
    while (at < all.size() && all[at].get() != control) ++at;
    // The group runs from the nearest kGroup control at or before this one up to the next: with
    // kGroup on controls 1 and 4, control 3 yields 1 to 3. With none before it, it starts at the
    // panel's first control.
    size_t first = at;
    while (first > 0 && !all[first]->HasStyle(kGroup)) --first;
    size_t end = at + 1;
    while (end < all.size() && !all[end]->HasStyle(kGroup)) ++end;
    std::vector<Control*> group;
    for (size_t i = first; i < end; ++i) group.push_back(all[i].get());
    return group;
}

std::vector<Control*> Dialog::TabStops() {
    std::vector<Control*> stops;
    for (Panel* p : Panels()) {
        if (!p->IsPanelVisible()) continue;
        for (const auto& c : p->Controls()) {
            if (!c->IsInteractive() || !c->HasStyle(kTabStop)) continue;
            Control* stop = c.get();
            if (stop->GetKind() == Kind::kRadio) {
                // A radio group is one stop: its checked button when that can take it.
                for (Control* g : GroupOf(stop))
                    if (g->GetKind() == Kind::kRadio && g->IsChecked() && g->IsInteractive()) stop = g;
            }
            // Several radio buttons with kTabStop can resolve to the same checked one, which must
            // be listed once or Tab would stop on it twice.
            if (std::find(stops.begin(), stops.end(), stop) == stops.end()) stops.push_back(stop);
        }
    }
    return stops;
}

void Dialog::MoveFocus(int step) {
    const std::vector<Control*> stops = TabStops();
    if (stops.empty()) return;
    const int n = int(stops.size());
    auto it = std::find(stops.begin(), stops.end(), focus_);
    int index;
    if (it == stops.end()) {
        // From a control that is no stop (a radio button without one, say): the stop
        // after it in the panel order, or the first.
        index = step > 0 ? 0 : n - 1;
    } else {
        // The second modulo brings a negative remainder back into range: from stop 0 of 3, a step
        // of -1 gives 2.
        index = ((int(it - stops.begin()) + step) % n + n) % n;
    }
    SetFocus(stops[size_t(index)]);
}

void Dialog::MoveInGroup(int step) {
    if (!focus_) {
        MoveFocus(step);
        return;
    }
    std::vector<Control*> group = GroupOf(focus_);
    // The focused control stays even when it is disabled, because its place is looked up next and
    // stepped from.
    std::erase_if(group, [&](Control* c) { return c != focus_ && !c->IsInteractive(); });
    if (group.size() < 2) return;
    const int n = int(group.size());
    const int at = int(std::find(group.begin(), group.end(), focus_) - group.begin());
    Control* next = group[size_t(((at + step) % n + n) % n)];
    SetFocus(next);
    // Arrows check the radio button they reach.
    if (next->GetKind() == Kind::kRadio && !next->IsChecked()) Press(*next);
}

bool Dialog::SliderKey(Control& slider, int vk) {
    int pos = slider.Pos();
    switch (vk) {
        case VK_LEFT:
        case VK_UP: pos -= slider.LineSize(); break;
        case VK_RIGHT:
        case VK_DOWN: pos += slider.LineSize(); break;
        case VK_PRIOR: pos -= slider.PageSize(); break;
        case VK_NEXT: pos += slider.PageSize(); break;
        case VK_HOME: pos = slider.RangeMin(); break;
        case VK_END: pos = slider.RangeMax(); break;
        default: return false;
    }
    // `pos` may lie past either end here; Scroll clamps it, and the key counts as handled even if
    // nothing moved.
    Scroll(slider, pos);
    return true;
}

bool Dialog::HandleKey(const MSG& m) {
    const bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
    const bool up = m.message == WM_KEYUP || m.message == WM_SYSKEYUP;
    if (!down && !up) return false;
    const int vk = int(m.wParam);
    // Bit 30 of a key-down's lParam is set when the key was already down, which marks auto-repeat.
    const bool repeat = down && (uint32_t(m.lParam) & (1u << 30)) != 0;

    if (vk == VK_RETURN) {
        if (down) {
            // An Enter still held from before the dialog took input does not count: it has to be
            // seen up first, then pressed anew.
            if (enterReleasedHere_ && !repeat) enterPressedHere_ = true;
            return false;
        }
        enterReleasedHere_ = true;
        if (!enterPressedHere_) return false;
        enterPressedHere_ = false;
        Control* target = focus_ && focus_->GetKind() == Kind::kPushButton && focus_->IsInteractive()
                              ? focus_
                              : DefaultButton();
        if (target) Press(*target);
        return true;
    }
    if (vk == VK_SPACE) {
        if (down) {
            if (!repeat && focus_ && focus_->IsInteractive() && focus_->GetKind() != Kind::kSlider)
                spacePressed_ = focus_;
            return spacePressed_ != nullptr;
        }
        Control* pressed = spacePressed_;
        spacePressed_ = nullptr;
        // A release whose press was remembered is swallowed even when the control has since been
        // disabled; without such a press it is passed on.
        if (!pressed || pressed != focus_ || !pressed->IsInteractive()) return pressed != nullptr;
        if (pressed->GetKind() != Kind::kTabs) Press(*pressed);
        return true;
    }
    if (!down) return false;
    // The hook sees key presses except Enter and Space, and by returning true it replaces the
    // handling below, Esc and Tab included.
    if (OnKeyDown(vk)) return true;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    switch (vk) {
        case VK_ESCAPE: OnCancel(); return true;
        case VK_TAB:
            if (ctrl) {
                OnNextPage(shift ? -1 : 1);
            } else {
                MoveFocus(shift ? -1 : 1);
            }
            return true;
        case VK_PRIOR:
        case VK_NEXT:
            if (ctrl) {
                OnNextPage(vk == VK_NEXT ? 1 : -1);
                return true;
            }
            break;
        default: break;
    }
    if (focus_ && focus_->IsInteractive()) {
        if (focus_->GetKind() == Kind::kSlider) return SliderKey(*focus_, vk);
        if (focus_->GetKind() == Kind::kTabs && (vk == VK_LEFT || vk == VK_RIGHT)) {
            OnNextPage(vk == VK_RIGHT ? 1 : -1);
            return true;
        }
    }
    switch (vk) {
        case VK_LEFT:
        case VK_UP: MoveInGroup(-1); return true;
        case VK_RIGHT:
        case VK_DOWN: MoveInGroup(1); return true;
        default: return false;
    }
}

bool Dialog::HandleWheel(const MSG& m) {
    const POINT pt = PointFromLParam(m.lParam);
    const int16_t delta = int16_t(HiWord(m.wParam));
    for (Panel* p : Panels()) {
        if (!p->IsPanelVisible()) continue;
        for (const auto& c : p->Controls()) {
            if (c->GetKind() != Kind::kSlider || !c->IsInteractive()) continue;
            // The wheel goes to the slider under the pointer, whichever control has the focus.
            if (!p->ScreenRect(*c).Contains(pt.x, pt.y)) continue;
            // Away from the player moves towards the minimum, as a trackbar does.
            const int lines = delta / 120 != 0 ? delta / 120 : (delta > 0 ? 1 : -1);
            // Whole notches of 120 count, and a smaller turn still counts as one: 240 moves two
            // line sizes, 60 moves one.
            Scroll(*c, c->Pos() - lines * c->LineSize());
            return true;
        }
    }
    return false;
}

void Dialog::ResetInput() {
    // If Enter is up now, the next press counts; if it is held, its release has to come first.
    enterReleasedHere_ = GetKeyState(VK_RETURN) >= 0;
    enterPressedHere_ = false;
    spacePressed_ = nullptr;
}

void Dialog::NoteMouseRelease() {
    // A mouse release in between makes an Enter press not count.
    enterPressedHere_ = false;
    enterReleasedHere_ = GetKeyState(VK_RETURN) >= 0;
}

}  // namespace plat::ui
