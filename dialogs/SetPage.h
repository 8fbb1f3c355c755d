// The script's option pages as plain records: a page holds up to six groups (group
// boxes) and a group up to 24 controls (radio buttons, check boxes, sliders), each
// bound to script variables. The option-page instructions build them, the
// interpreter owns them, and the settings sheet turns them into dialog pages.
//
// Heights are in dialog units and follow the page layout of the option pages: a
// page has room for 162 units of groups; once one group does not fit, it and every
// later group of the page are dropped.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace optpage {
constexpr int kPages = 5;
constexpr int kGroups = 6;
constexpr int kItems = 24;
// Room for group heights on one page, in dialog units.
constexpr int kPageRoom = 162;
// Longest texts kept, in bytes (CP932, cut on a character boundary).
constexpr size_t kTitleBytes = 33;
constexpr size_t kGroupNameBytes = 55;
constexpr size_t kLabelBytes = 32;

// At most `maxBytes` bytes of CP932 text, never ending inside a two-byte character
// (a lead byte without its trail byte is dropped too).
std::string CutText(std::string_view cp932, size_t maxBytes);

// The option value table entry of a control: (page x 6 + group) x 24 + item.
constexpr int OptionIndex(int page, int group, int item) { return (page * kGroups + group) * kItems + item; }

// The stored value of a slider with a check box: the check state in the high 16
// bits, the value in the low 16 bits.
constexpr int32_t PackCheckSlider(int32_t check, int32_t value) {
    return int32_t(uint32_t(check) << 16 | (uint32_t(value) & 0xFFFF));
}
}  // namespace optpage

class CSetControl {
public:
    enum Kind : uint8_t { kRadio = 0, kCheckBox = 1, kSlider = 2 };

    void InitRadio(std::string_view label, uint16_t item, uint16_t variable);
    void InitCheckBox(std::string_view label, uint16_t item, uint16_t variable);
    void InitSlider(std::string_view title, std::string_view maximumLabel, std::string_view minimumLabel,
                    uint16_t item, uint16_t steps, uint16_t maximum, uint16_t minimum, uint16_t pageSize,
                    uint16_t initialValue, uint16_t checkVariable, uint16_t sliderVariable,
                    uint32_t hasCheck);

    uint8_t kind = kRadio;
    std::string label;  // the button text, or the slider's title
    uint16_t item = 0;
    uint32_t enabled = 1;
    uint16_t variable = 0;  // radio button, check box
    // Slider only.
    std::string minimumLabel;
    std::string maximumLabel;
    uint16_t steps = 0;  // positions above 0
    int16_t minimum = 0;
    int16_t maximum = 0;
    int16_t pageSize = 0;
    int16_t initialValue = 0;
    uint16_t checkVariable = 0;
    uint16_t sliderVariable = 0;
    uint32_t hasCheck = 0;
};

class CSetGroup {
public:
    static constexpr int16_t kEmptyHeight = 17;

    explicit CSetGroup(std::string_view name);

    void FreeControls();
    // Deletes control n (when there is one) and measures the group again.
    void FreeControl(short n);
    // Replaces control n by `control` and measures the group again; the stored
    // control, or null when n is out of range.
    CSetControl* PutControl(short n, std::unique_ptr<CSetControl> control);
    CSetControl* Control(int n) const { return n >= 0 && n < optpage::kItems ? controls[n].get() : nullptr; }
    // The group's height from its controls, in dialog units.
    void Measure();

    std::string name;
    int16_t height = kEmptyHeight;
    std::array<std::unique_ptr<CSetControl>, optpage::kItems> controls;
};

class CSetPage {
public:
    explicit CSetPage(std::string_view title);

    void FreeGroups();
    void FreeGroup(short n);
    // A new empty group n in place of the old one (whose controls go), then Layout.
    void SetGroup(short n, std::string_view name);
    CSetGroup* Group(int n) const { return n >= 0 && n < optpage::kGroups ? groups[n].get() : nullptr; }
    // Keeps groups in order while their heights fit the page; the first that does
    // not fit is deleted with every group after it.
    void Layout();

    std::string title;
    int16_t totalHeight = 0;
    std::array<std::unique_ptr<CSetGroup>, optpage::kGroups> groups;
};

// The interpreter's five page descriptions; a null page is not defined.
using DialogPages = std::array<std::unique_ptr<CSetPage>, optpage::kPages>;
