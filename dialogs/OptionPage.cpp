/*
 * Turns a script's page description into a flat list of placed controls, keeps their state while
 * the player works, and stores the result. Build lays out the groups and reads the variables once;
 * Click and SetSliderPosition then change just the controls, and WriteBack carries them to the
 * variables and the option table. items_ links a group and item to indexes in controls_, and a
 * control's id is its index plus kFirstControlId, so the list must not be reordered or have
 * entries removed.
 */
#include "dialogs/OptionPage.h"

#include <algorithm>

namespace {
using Type = COptControl::Type;

DluRect Rect(int left, int top, int right, int bottom) {
    return DluRect{int16_t(left), int16_t(top), int16_t(right), int16_t(bottom)};
}
}  // namespace

// ---------------------------------------------------------------------------
// Slider scale

COptionPage::SliderScale COptionPage::ScaleOf(const CSetControl& slider) {
    SliderScale scale{};
    // A description with no steps, or fewer values than steps, still gets a
    // usable slider: at least one step of at least one value.
    scale.steps = std::max<int>(slider.steps, 1);
    // The division drops the remainder: 0 to 255 in 10 steps gives a step of 25. The lower bound
    // of 1 keeps PositionOf from dividing by zero when the range is smaller than the step count or
    // reversed.
    scale.step = std::max((int(slider.maximum) - int(slider.minimum)) / scale.steps, 1);
    scale.minimum = slider.minimum;
    scale.maximum = slider.maximum;
    return scale;
}

// Rounds down to a position: with 0 to 255 in 10 steps, the value 60 gives 60 / 25 = 2. Values
// below the minimum give 0 and large ones the last position. The subtraction is done in 64 bits
// because the variable may hold any 32-bit value.
int COptionPage::SliderScale::PositionOf(int32_t value) const {
    const int64_t above = std::max<int64_t>(int64_t(value) - minimum, 0);
    return int(std::min<int64_t>(above / step, steps));
}

// The last position returns the maximum itself, since the rounded step may not reach it: position
// 9 of the 0 to 255 scale gives 225, position 10 gives 255 and not 250.
int32_t COptionPage::SliderScale::ValueAt(int position) const {
    int32_t value;
    if (position <= 0)
        value = minimum;
    else if (position >= steps)
        value = maximum;
    else
        value = position * step + minimum;
    // Matters when the step was raised to 1: with 0 to 3 in 10 steps, position 5 would give 5 and
    // is held at 3. The bounds are ordered first because std::clamp needs low <= high, which a
    // reversed description would break.
    return std::clamp(value, std::min(minimum, maximum), std::max(minimum, maximum));
}

// ---------------------------------------------------------------------------
// Building

COptionPage::COptionPage(int description, const CSetPage* page)
    : description_(description), page_(page), title_(page ? page->title : std::string()) {}

// Appends a control and gives it the next id, which keeps ids and indexes in step for Find. The
// returned reference holds as long as controls_ does not reallocate.
COptControl& COptionPage::Make(Type type, std::string text, DluRect rect, int group, int item) {
    COptControl& c = controls_.emplace_back();
    c.id = nextId_++;
    c.type = type;
    c.text = std::move(text);
    c.rect = rect;
    c.group = group;
    c.item = item;
    return c;
}

// Runs once; a second call returns at once, so the player's changes are not replaced by the
// variables. With no page the list stays empty.
void COptionPage::Build(const COptionVarHost& vars) {
    if (built_) return;
    built_ = true;
    if (!page_) return;
    // An item makes at most four controls (a slider, its two end labels, and a check box or name
    // label) and a group adds its box. Reserving that many keeps references and pointers into
    // controls_ valid while building.
    controls_.reserve(size_t(optpage::kGroups) * (optpage::kItems * 4 + 1));
    int top = 7;
    for (int g = 0; g < optpage::kGroups; ++g) {
        const CSetGroup* group = page_->Group(g);
        if (!group) continue;
        const int tg = top;
        // Groups are stacked with one unit between them: a first group 40 high covers 7 to 47 and
        // the next starts at 48. Absent groups take no room.
        top = tg + group->height + 1;
        Make(Type::kGroupBox, group->name, Rect(7, tg, 228, tg + group->height), g, -1);

        int y = 0;           // the row's offset from the group's top
        int c = 0;           // controls in the current row
        int previous = -1;   // the previous control's kind
        int lastCheck = -1;  // index of the row's last check box
        for (int i = 0; i < optpage::kItems; ++i) {
            const CSetControl* d = group->Control(i);
            if (!d) continue;
            const bool first = previous < 0;
            switch (d->kind) {
                case CSetControl::kRadio:
                case CSetControl::kCheckBox: {
                    const bool radio = d->kind == CSetControl::kRadio;
                    // A row holds up to three controls of one kind. Four radios at the start of a
                    // group stand at x 12, 82 and 152 with offset 12, and the fourth at x 12 with
                    // offset 27. A change of kind, also from a slider, opens a new row.
                    if (c > 2 || previous != d->kind) {
                        if (first)
                            y = 12;
                        else if (previous == d->kind)
                            y += 15;
                        else if (previous == CSetControl::kSlider)
                            y += 30;
                        else
                            y += 20;
                        c = 0;
                    } else if (!radio && c > 0 && lastCheck >= 0) {
                        // The box before in the row gives up the rest of the row.
                        controls_[lastCheck].rect.left = int16_t(70 * c - 58);
                        // A check box is first made to reach x 221, so a lone one has room for a
                        // long label. When a second follows (c = 1), the first is cut to 12 to 82,
                        // ending where the new one begins.
                        controls_[lastCheck].rect.right = int16_t(70 * c + 12);
                    }
                    const int right = radio ? 82 + 70 * c : 221;
                    COptControl& made = Make(radio ? Type::kRadio : Type::kCheckBox, d->label,
                                             Rect(12 + 70 * c, tg + y, right, tg + y + 10), g, i);
                    made.enabled = d->enabled != 0;
                    // A disabled box still shows its variable, so confirming the page
                    // keeps what the script set.
                    if (!radio) made.checked = vars.GetOptionVariable(d->variable) == 1;
                    items_[g][i].control = int(controls_.size() - 1);
                    if (!radio) lastCheck = items_[g][i].control;
                    ++c;
                    break;
                }
                case CSetControl::kSlider: {
                    // A slider has a row to itself. The extra 8 makes room for the end labels,
                    // which lie in the 10 units above it: a first slider has offset 20 and its
                    // labels 10 to 20.
                    y = first ? 12 : y + 20;
                    y += 8;
                    const SliderScale scale = ScaleOf(*d);
                    const bool ticked = vars.GetOptionVariable(d->checkVariable) == 1;
                    COptControl& slider =
                        Make(Type::kSlider, std::string(), Rect(72, tg + y, 222, tg + y + 20), g, i);
                    slider.rangeMax = scale.steps;
                    slider.position = scale.PositionOf(vars.GetOptionVariable(d->sliderVariable));
                    // The page size is described in values but the control counts positions: 50
                    // with a step of 25 becomes 2. Less than a step still moves one position.
                    slider.pageSize = std::max(d->pageSize / scale.step, 1);
                    // A slider with its own check box works only while that box is ticked; Click
                    // keeps to the same rule later.
                    slider.enabled = d->enabled != 0 && (!d->hasCheck || ticked);
                    // The index has to be taken before the labels are added, while the slider is
                    // still the last control.
                    items_[g][i].control = int(controls_.size() - 1);
                    Make(Type::kLabel, d->minimumLabel, Rect(72, tg + y - 10, 147, tg + y), g, i);
                    Make(Type::kLabel, d->maximumLabel, Rect(147, tg + y - 10, 222, tg + y), g, i)
                        .rightAligned = true;
                    if (d->hasCheck) {
                        COptControl& box =
                            Make(Type::kCheckBox, d->label, Rect(12, tg + y, 62, tg + y + 10), g, i);
                        // The box follows the description alone and not the tick; otherwise an
                        // unticked box could not be ticked again.
                        box.enabled = d->enabled != 0;
                        box.checked = ticked;
                        items_[g][i].check = int(controls_.size() - 1);
                    } else {
                        Make(Type::kLabel, d->label, Rect(12, tg + y, 72, tg + y + 10), g, i).enabled =
                            d->enabled != 0;
                    }
                    lastCheck = -1;
                    break;
                }
                // An unknown kind is skipped without touching previous, so the controls around it
                // are laid out as if it were absent.
                default: continue;
            }
            previous = d->kind;
        }
        // Has to wait until the group's radios exist, because SelectRadio works on the made
        // controls.
        SelectInitialRadio(g, *group, vars);
    }
}

// Checks one radio and clears the others of the group in the same pass, so no more than one is on.
// Controls of other kinds are left alone.
void COptionPage::SelectRadio(int group, int item) {
    for (const Item& it : items_[group]) {
        if (it.control < 0 || controls_[it.control].type != Type::kRadio) continue;
        COptControl& radio = controls_[it.control];
        radio.checked = radio.item == item;
    }
}

// A radio is chosen when its variable equals its own item number, so the radio at item 2 is chosen
// by the value 2. The first match in item order settles it; if no variable matches, no radio is
// checked.
void COptionPage::SelectInitialRadio(int g, const CSetGroup& description, const COptionVarHost& vars) {
    auto radioAt = [&](int i) -> const CSetControl* {
        const CSetControl* d = description.Control(i);
        return d && d->kind == CSetControl::kRadio ? d : nullptr;
    };
    for (int i = 0; i < optpage::kItems; ++i) {
        const CSetControl* d = radioAt(i);
        if (!d || vars.GetOptionVariable(d->variable) != i) continue;
        if (d->enabled) {
            SelectRadio(g, i);
            return;
        }
        // A disabled choice passes the selection on to the next enabled radio
        // button after it, round the group.
        for (int k = 1; k < optpage::kItems; ++k) {
            // The remainder wraps the search: from a disabled last item it goes on at item 0. k
            // stops before kItems, so the disabled radio itself is not tried again.
            const int j = (i + k) % optpage::kItems;
            const CSetControl* next = radioAt(j);
            if (next && next->enabled) {
                SelectRadio(g, j);
                return;
            }
        }
        SelectRadio(g, i);  // none is enabled: the disabled one stays the choice
    }
}

// ---------------------------------------------------------------------------
// Input

COptControl* COptionPage::Find(uint32_t id) {
    // Ids are handed out without gaps, so this range test is enough to make the index valid;
    // before Build it rejects every id.
    if (id < kFirstControlId || id >= nextId_) return nullptr;
    return &controls_[id - kFirstControlId];
}

const COptControl* COptionPage::FindControl(uint32_t id) const {
    return const_cast<COptionPage*>(this)->Find(id);
}

// For a slider item this gives the slider, not its labels or its check box. Null when the numbers
// are out of range or the item has no control.
const COptControl* COptionPage::ControlAt(int group, int item) const {
    if (group < 0 || group >= optpage::kGroups || item < 0 || item >= optpage::kItems) return nullptr;
    const int index = items_[group][item].control;
    return index >= 0 ? &controls_[index] : nullptr;
}

const COptControl* COptionPage::SliderCheckAt(int group, int item) const {
    if (group < 0 || group >= optpage::kGroups || item < 0 || item >= optpage::kItems) return nullptr;
    const int index = items_[group][item].check;
    return index >= 0 ? &controls_[index] : nullptr;
}

// Clicking a radio that is already on leaves it on, while a check box flips. Unknown ids and
// disabled controls change nothing.
void COptionPage::Click(uint32_t id) {
    COptControl* c = Find(id);
    if (!c || !c->enabled) return;
    if (c->type == Type::kRadio) {
        SelectRadio(c->group, c->item);
        modified_ = true;
    } else if (c->type == Type::kCheckBox) {
        c->checked = !c->checked;
        modified_ = true;
        // A slider's own check box switches the slider on and off.
        const Item& it = items_[c->group][c->item];
        // An ordinary check box is recorded in control, a slider's box in check; comparing the
        // address tells them apart.
        if (it.check >= 0 && &controls_[it.check] == c) controls_[it.control].enabled = c->checked;
    }
}

void COptionPage::SetSliderPosition(uint32_t id, int position) {
    COptControl* c = Find(id);
    if (!c || c->type != Type::kSlider || !c->enabled) return;
    c->position = std::clamp(position, 0, c->rangeMax);
    // Set even if the position ends up the same, so WriteBack then takes the value from the
    // position.
    c->moved = true;
    modified_ = true;
}

// ---------------------------------------------------------------------------
// Writing back

void COptionPage::WriteBack(COptionVarHost& vars, std::span<int32_t> optionValues) {
    if (!built_ || !page_) return;
    // The table is written only if it has room for every page's entries. If it is too short, the
    // variables are still stored.
    const bool table = optionValues.size() >= size_t(optpage::kPages) * optpage::kGroups * optpage::kItems &&
                       description_ >= 0 && description_ < optpage::kPages;
    auto store = [&](int g, int i, int32_t value) {
        if (table) optionValues[optpage::OptionIndex(description_, g, i)] = value;
    };
    for (int g = 0; g < optpage::kGroups; ++g) {
        const CSetGroup* group = page_->Group(g);
        if (!group) continue;
        for (int i = 0; i < optpage::kItems; ++i) {
            const CSetControl* d = group->Control(i);
            const Item& it = items_[g][i];
            if (!d || it.control < 0) continue;
            const COptControl& c = controls_[it.control];
            switch (d->kind) {
                case CSetControl::kRadio:
                    // Only the checked radio writes its variable. An unchecked one marks its table
                    // entry with -1 and leaves the variable alone, as another radio of the group
                    // may share it.
                    if (c.checked) {
                        vars.SetOptionVariable(d->variable, i);
                        store(g, i, i);
                    } else {
                        store(g, i, -1);
                    }
                    break;
                case CSetControl::kCheckBox:
                    vars.SetOptionVariable(d->variable, c.checked ? 1 : 0);
                    store(g, i, c.checked ? 1 : 0);
                    break;
                case CSetControl::kSlider: {
                    // A value between two positions is shown at the lower one; unless
                    // the player moved the slider, confirming keeps the value itself.
                    const SliderScale scale = ScaleOf(*d);
                    // On the 0 to 255 scale in 10 steps, a variable of 60 is shown at position 2.
                    // Confirmed untouched it stays 60; moved away and back to position 2 it
                    // becomes 50. An untouched 300 is brought down to 255.
                    const int32_t value = c.moved ? scale.ValueAt(c.position)
                                                  : std::clamp(vars.GetOptionVariable(d->sliderVariable),
                                                               std::min(scale.minimum, scale.maximum),
                                                               std::max(scale.minimum, scale.maximum));
                    vars.SetOptionVariable(d->sliderVariable, value);
                    if (d->hasCheck && it.check >= 0) {
                        const int32_t check = controls_[it.check].checked ? 1 : 0;
                        vars.SetOptionVariable(d->checkVariable, check);
                        // One table entry carries both the tick and the value, while the variables
                        // receive them separately.
                        store(g, i, optpage::PackCheckSlider(check, value));
                    } else {
                        store(g, i, value);
                    }
                    break;
                }
                default: break;
            }
        }
    }
    modified_ = false;
}
