// One script-defined option page of the settings sheet, apart from how it is drawn:
// the controls made from a page description (CSetPage) with their ids, their places
// in dialog units and their states, the player's input on them, and the writing
// back into the script variables and the option value table when the sheet is
// confirmed. The sheet's page classes draw these controls with the dialog toolkit.
//
// A page is built when it is first shown; a page never shown has no controls and
// writes nothing. Cancel writes nothing either, so the variables keep what they held.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "dialogs/SetPage.h"

// What the option pages ask of the interpreter: its variables.
class COptionVarHost {
public:
    virtual ~COptionVarHost() = default;
    virtual int32_t GetOptionVariable(int index) const = 0;
    virtual void SetOptionVariable(int index, int32_t value) = 0;
};

// A rectangle in dialog units (right and bottom exclusive, as the layout gives them).
struct DluRect {
    int16_t left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const DluRect&, const DluRect&) = default;
};

// One control made on a page, in the order of creation (ids from 2001 up).
struct COptControl {
    enum class Type : uint8_t { kGroupBox, kRadio, kCheckBox, kSlider, kLabel };
    uint32_t id = 0;
    Type type = Type::kLabel;
    std::string text;  // CP932
    DluRect rect;
    bool enabled = true;
    bool checked = false;       // radio buttons and check boxes
    bool rightAligned = false;  // labels
    int position = 0;           // sliders: 0..rangeMax
    bool moved = false;         // sliders: the player moved it
    int rangeMax = 0;
    int pageSize = 1;
    int group = -1, item = -1;  // the description place the control belongs to
};

class COptionPage {
public:
    static constexpr uint32_t kFirstControlId = 2001;
    // The page's width and height in dialog units (the first page is larger).
    struct Size {
        int16_t width, height;
    };
    static Size TemplateSize(int description) { return description == 0 ? Size{235, 156} : Size{187, 94}; }

    // `description` 0..4 is the page description shown; the title is taken from it
    // now, as the tab's title.
    COptionPage(int description, const CSetPage* page);

    int Description() const { return description_; }
    const std::string& Title() const { return title_; }
    bool IsBuilt() const { return built_; }

    // Makes the controls from the description and sets them from the variables
    // (the first time the page is shown; later calls do nothing).
    void Build(const COptionVarHost& vars);

    // The player's input: a click on a radio button or check box (including a
    // slider's check box, which switches its slider on and off), and a slider
    // moved to a position. Disabled or unknown controls ignore it.
    void Click(uint32_t id);
    void SetSliderPosition(uint32_t id, int position);
    // Moved or clicked since the last write (the sheet offers Apply then).
    bool IsModified() const { return modified_; }

    // OK and Apply: the states into the variables and the page's entries of the
    // option value table (720 entries). A page never built writes nothing. A
    // slider the player did not move keeps its variable's value (held to the
    // slider's limits) rather than the value of the position it was shown at.
    void WriteBack(COptionVarHost& vars, std::span<int32_t> optionValues);

    const std::vector<COptControl>& Controls() const { return controls_; }
    const COptControl* FindControl(uint32_t id) const;
    // The control of a description place (for a slider its slider control).
    const COptControl* ControlAt(int group, int item) const;
    // The check box of the slider at a description place, or null.
    const COptControl* SliderCheckAt(int group, int item) const;
    uint32_t NextControlId() const { return nextId_; }

    // A slider's mapping between the description's values and its positions.
    struct SliderScale {
        int steps;  // positions 0..steps, at least 1
        int step;   // value per position, at least 1
        int minimum, maximum;
        // The position a value starts at (values below the minimum at 0).
        int PositionOf(int32_t value) const;
        // The value a position stands for, held within the slider's limits.
        int32_t ValueAt(int position) const;
    };
    static SliderScale ScaleOf(const CSetControl& slider);

private:
    // What the page keeps per description place: the control's index in controls_
    // and, for a slider with a check box, its check box's index.
    struct Item {
        int control = -1;
        int check = -1;
    };
    COptControl& Make(COptControl::Type type, std::string text, DluRect rect, int group, int item);
    COptControl* Find(uint32_t id);
    void SelectRadio(int group, int item);
    void SelectInitialRadio(int group, const CSetGroup& description, const COptionVarHost& vars);

    int description_;
    const CSetPage* page_;
    std::string title_;
    bool built_ = false;
    bool modified_ = false;
    uint32_t nextId_ = kFirstControlId;
    std::vector<COptControl> controls_;
    std::array<std::array<Item, optpage::kItems>, optpage::kGroups> items_{};
};
