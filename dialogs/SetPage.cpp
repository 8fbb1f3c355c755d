/*
 * Fills in the records for option pages and works out which groups fit on a page. Texts are cut to
 * fixed byte lengths as they are stored. Putting or freeing a single control measures its group
 * again, but the page is laid out only by SetGroup or a direct call to Layout. Once groups have
 * been filled, Layout therefore has to run again before totalHeight and the set of groups can be
 * relied on.
 */
#include "dialogs/SetPage.h"

namespace optpage {

// Steps by whole characters and stops before one that would not fit: two two-byte characters cut
// to 3 bytes keep 2 bytes.
std::string CutText(std::string_view cp932, size_t maxBytes) {
    size_t kept = 0;
    while (kept < cp932.size()) {
        const auto c = static_cast<uint8_t>(cp932[kept]);
        const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        const size_t width = lead ? 2 : 1;
        if (kept + width > maxBytes || kept + width > cp932.size()) break;
        kept += width;
    }
    return std::string(cp932.substr(0, kept));
}

}  // namespace optpage

void CSetControl::InitRadio(std::string_view text, uint16_t itemNumber, uint16_t var) {
    kind = kRadio;
    label = optpage::CutText(text, optpage::kLabelBytes);
    item = itemNumber;
    variable = var;
    enabled = 1;
}

void CSetControl::InitCheckBox(std::string_view text, uint16_t itemNumber, uint16_t var) {
    InitRadio(text, itemNumber, var);
    // Must follow InitRadio, which sets the kind to kRadio.
    kind = kCheckBox;
}

void CSetControl::InitSlider(std::string_view title, std::string_view maxLabel, std::string_view minLabel,
                             uint16_t itemNumber, uint16_t stepCount, uint16_t max, uint16_t min,
                             uint16_t page, uint16_t initial, uint16_t checkVar, uint16_t sliderVar,
                             uint32_t check) {
    kind = kSlider;
    label = optpage::CutText(title, optpage::kLabelBytes);
    maximumLabel = optpage::CutText(maxLabel, optpage::kLabelBytes);
    minimumLabel = optpage::CutText(minLabel, optpage::kLabelBytes);
    item = itemNumber;
    steps = stepCount;
    // The values arrive as unsigned 16-bit words and are read as signed, so 0xFFFF becomes -1.
    maximum = static_cast<int16_t>(max);
    minimum = static_cast<int16_t>(min);
    pageSize = static_cast<int16_t>(page);
    initialValue = static_cast<int16_t>(initial);
    checkVariable = checkVar;
    sliderVariable = sliderVar;
    hasCheck = check != 0 ? 1 : 0;
    enabled = 1;
}

CSetGroup::CSetGroup(std::string_view groupName)
    : name(optpage::CutText(groupName, optpage::kGroupNameBytes)) {}

// Leaves height as it was, unlike FreeControl; call Measure if the group stays in use.
void CSetGroup::FreeControls() {
    for (auto& control : controls) control.reset();
}

void CSetGroup::FreeControl(short n) {
    if (n < 0 || n >= optpage::kItems) return;
    controls[n].reset();
    Measure();
}

// Takes ownership even when n is out of range, and the control is then destroyed. The returned
// pointer is good until the slot is freed or replaced.
CSetControl* CSetGroup::PutControl(short n, std::unique_ptr<CSetControl> control) {
    if (n < 0 || n >= optpage::kItems) return nullptr;
    FreeControl(n);
    controls[n] = std::move(control);
    Measure();
    return controls[n].get();
}

void CSetGroup::Measure() {
    // The rows the option page lays out: radio buttons and check boxes three to a
    // row (15 units each), sliders one to a row (28 units), 10 more between runs
    // of different kinds.
    int h = kEmptyHeight;
    int previous = -1;
    int run = 0;
    // Five radio buttons and a slider give 17 + 10 for the first row, 15 when the fourth button
    // opens a second, and 38 for the slider: 80. Empty slots do not break a run, but a check box
    // after a radio button does.
    for (const auto& control : controls) {
        if (!control) continue;
        const bool slider = control->kind == CSetControl::kSlider;
        if (control->kind == previous) {
            if (slider) {
                run = 0;
                h += 28;
            } else if (++run == 3) {
                h += 15;
                run = 0;
            }
        } else {
            const bool first = previous < 0;
            run = 0;
            if (slider)
                h += first ? 28 : 38;
            else
                h += first ? 10 : 20;
        }
        previous = control->kind;
    }
    height = static_cast<int16_t>(h);
}

CSetPage::CSetPage(std::string_view pageTitle) : title(optpage::CutText(pageTitle, optpage::kTitleBytes)) {}

void CSetPage::FreeGroups() {
    for (auto& group : groups) group.reset();
}

void CSetPage::FreeGroup(short n) {
    if (n >= 0 && n < optpage::kGroups) groups[n].reset();
}

void CSetPage::SetGroup(short n, std::string_view name) {
    if (n < 0 || n >= optpage::kGroups) return;
    groups[n] = std::make_unique<CSetGroup>(name);
    // Layout may delete the group just made if the page is full, so Group(n) can be null
    // afterwards.
    Layout();
}

void CSetPage::Layout() {
    int total = 0;
    bool dropped = false;
    for (short g = 0; g < optpage::kGroups; ++g) {
        if (!groups[g]) continue;
        // A total of exactly 162 still fits. With heights 100, 70 and 17, the second would reach
        // 170 and goes; the third goes as well, although 117 would fit.
        if (dropped || total + groups[g]->height > optpage::kPageRoom) {
            dropped = true;
            FreeGroup(g);
        } else {
            total += groups[g]->height;
        }
    }
    totalHeight = static_cast<int16_t>(total);
}
