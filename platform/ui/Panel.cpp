/*
 * Keeps a panel's controls in creation order and answers lookups by walking that list, so the
 * first match wins when ids or texts repeat.
 */
#include "platform/ui/Panel.h"

namespace plat::ui {

Panel::~Panel() = default;

Control& Panel::Add(Kind kind, int id, std::string_view textCp932, const RECT& rect, uint32_t style) {
    // Each control is allocated on its own, so growing the list moves only the pointers and
    // references handed out earlier stay good.
    controls_.push_back(std::make_unique<Control>(kind, id, textCp932, rect, style));
    return *controls_.back();
}

void Panel::Clear() { controls_.clear(); }

Control* Panel::Find(int id) {
    for (auto& c : controls_)
        if (c->Id() == id) return c.get();
    return nullptr;
}

const Control* Panel::Find(int id) const { return const_cast<Panel*>(this)->Find(id); }

Control* Panel::FindByText(std::string_view textCp932) {
    for (auto& c : controls_)
        if (c->Text() == textCp932) return c.get();
    return nullptr;
}

// An id outside firstId..lastId, or one that no radio button has, leaves the whole range
// unchecked; GetCheckedRadioButton then answers 0.
void Panel::CheckRadioButton(int firstId, int lastId, int id) {
    for (auto& c : controls_)
        if (c->GetKind() == Kind::kRadio && c->Id() >= firstId && c->Id() <= lastId)
            c->SetCheck(c->Id() == id);
}

int Panel::GetCheckedRadioButton(int firstId, int lastId) const {
    for (const auto& c : controls_)
        if (c->GetKind() == Kind::kRadio && c->Id() >= firstId && c->Id() <= lastId && c->IsChecked())
            return c->Id();
    return 0;
}

RECT Panel::ScreenRect(const Control& c) const {
    const RECT& r = c.Rect();
    return RECT{r.left + origin_.x, r.top + origin_.y, r.right + origin_.x, r.bottom + origin_.y};
}

}  // namespace plat::ui
