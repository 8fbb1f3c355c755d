/*
 * Keeps what a control derives from its setters in step: the UTF-8 copy of the text, the position
 * clamped to the range, and one rectangle per tab item.
 */
#include "platform/ui/Control.h"

#include <algorithm>

#include "platform/TextCodec.h"

namespace plat::ui {

Control::Control(Kind kind, int id, std::string_view textCp932, const RECT& rect, uint32_t style)
    : kind_(kind), id_(id), rect_(rect), style_(style) {
    SetText(textCp932);
}

void Control::SetText(std::string_view textCp932) {
    text_.assign(textCp932);
    utf8_ = Cp932ToUtf8(textCp932);
}

void Control::Offset(int dx, int dy) {
    rect_.left += dx;
    rect_.right += dx;
    rect_.top += dy;
    rect_.bottom += dy;
}

bool Control::IsInteractive() const {
    return visible_ && enabled_ && kind_ != Kind::kGroupBox && kind_ != Kind::kStatic;
}

void Control::SetRange(int minimum, int maximum) {
    min_ = minimum;
    // A maximum below the minimum is raised to it, as std::clamp needs an ordered range:
    // SetRange(5, 2) gives 5 to 5.
    max_ = std::max(minimum, maximum);
    SetPos(pos_);
}

void Control::SetPos(int pos) { pos_ = std::clamp(pos, min_, max_); }

void Control::SetItems(std::vector<std::string> itemsCp932) {
    items_.clear();
    for (const std::string& item : itemsCp932) items_.push_back(Cp932ToUtf8(item));
    itemRects_.assign(items_.size(), RECT{});
    // An empty list gives 0 to 0, where position 0 names no item.
    SetRange(0, std::max(0, int(items_.size()) - 1));
}

}  // namespace plat::ui
