/*
 * Puts a page of script options on the screen by mirroring a COptionPage in toolkit controls.
 * OnInitDialog has the state build its controls, then adds a toolkit control with the same id for
 * each. Clicks and slider moves change the state first, and Sync copies the outcome back, so the
 * state decides what is shown. Nothing reaches the script's variables or the option table until
 * OnOK.
 */
#include "dialogs/MyPropertyPage.h"

namespace ui = plat::ui;

namespace {

plat::SIZE TemplateOf(int description) {
    const COptionPage::Size s = COptionPage::TemplateSize(description);
    return plat::SIZE{s.width, s.height};
}

// The control's look and keyboard behaviour: what a group starts at and which
// controls Tab reaches, as the page's templates give them.
ui::Kind KindOf(COptControl::Type type) {
    switch (type) {
        case COptControl::Type::kGroupBox: return ui::Kind::kGroupBox;
        case COptControl::Type::kRadio: return ui::Kind::kRadio;
        case COptControl::Type::kCheckBox: return ui::Kind::kCheckBox;
        case COptControl::Type::kSlider: return ui::Kind::kSlider;
        case COptControl::Type::kLabel: break;
    }
    return ui::Kind::kStatic;
}

// Item 0 opens a keyboard group. When item 0 is a slider with its own check box, the slider leaves
// the flag to that box, which carries the same item number and gets it in the check box case.
// Radios are given no tab stop here.
uint32_t StyleOf(const COptControl& c, bool sliderHasCheck) {
    const bool firstItem = c.item == 0;
    switch (c.type) {
        case COptControl::Type::kGroupBox: return ui::kGroup;
        case COptControl::Type::kRadio: return ui::kAutoCheck | (firstItem ? ui::kGroup : 0);
        case COptControl::Type::kCheckBox:
            return ui::kTabStop | ui::kAutoCheck | (firstItem ? ui::kGroup : 0);
        case COptControl::Type::kSlider:
            return ui::kTabStop | ui::kTicks | (firstItem && !sliderHasCheck ? ui::kGroup : 0);
        case COptControl::Type::kLabel: return c.rightAligned ? ui::kAlignRight : 0;
    }
    return 0;
}

}  // namespace

CMyPropertyPage::CMyPropertyPage(int description, const CSetPage* page, COptionVarHost& vars,
                                 std::span<int32_t> optionValues)
    : PropertyPage(page ? page->title : std::string(), TemplateOf(description)),
      state_(description, page),
      vars_(vars),
      optionValues_(optionValues) {}

void CMyPropertyPage::OnInitDialog() {
    // Build must come before the loop: until then the state has no controls to copy.
    state_.Build(vars_);
    for (const COptControl& c : state_.Controls()) {
        const bool sliderHasCheck =
            c.type == COptControl::Type::kSlider && state_.SliderCheckAt(c.group, c.item);
        const plat::RECT du{c.rect.left, c.rect.top, c.rect.right, c.rect.bottom};
        ui::Control& made =
            Add(KindOf(c.type), int(c.id), c.text, MapDialogRect(du), StyleOf(c, sliderHasCheck));
        if (c.type == COptControl::Type::kSlider) {
            // The slider runs over step positions, 0 to the number of steps, and not over the
            // variable's values; the state converts between the two.
            made.SetRange(0, c.rangeMax);
            made.SetPageSize(c.pageSize);
            made.SetTicFreq(1);
        }
    }
    // Checks, positions and enabled states are set here rather than in the loop, once the slider
    // ranges are in place.
    Sync();
}

void CMyPropertyPage::Sync() {
    for (const COptControl& c : state_.Controls()) {
        ui::Control* made = Find(int(c.id));
        if (!made) continue;
        made->Enable(c.enabled);
        if (c.type == COptControl::Type::kRadio || c.type == COptControl::Type::kCheckBox)
            made->SetCheck(c.checked);
        if (c.type == COptControl::Type::kSlider) made->SetPos(c.position);
    }
}

void CMyPropertyPage::OnClicked(ui::Control& control) {
    // The state may ignore the click or change other controls with it, such as the radio that was
    // on before. Sync then overwrites whatever the toolkit control did by itself.
    state_.Click(uint32_t(control.Id()));
    SetModified(true);
    Sync();
}

void CMyPropertyPage::OnScroll(ui::Control& slider) {
    state_.SetSliderPosition(uint32_t(slider.Id()), slider.Pos());
    SetModified(true);
    Sync();
}

void CMyPropertyPage::OnOK() {
    state_.WriteBack(vars_, optionValues_);
    SetModified(false);
}

CScriptOptionPages::CScriptOptionPages(const DialogPages& pages, COptionVarHost& vars,
                                       std::span<int32_t> optionValues) {
    for (int i = 0; i < optpage::kPages; ++i) {
        // A page object is made even for a null description, so Page() can be used for any of the
        // five; defined_ remembers which ones belong in the sheet.
        const CSetPage* page = pages[size_t(i)].get();
        defined_[size_t(i)] = page != nullptr;
        switch (i) {
            case 0: pages_[0] = std::make_unique<CMyPropertyPage4>(page, vars, optionValues); break;
            case 1: pages_[1] = std::make_unique<CMyPropertyPage5>(page, vars, optionValues); break;
            case 2: pages_[2] = std::make_unique<CMyPropertyPage6>(page, vars, optionValues); break;
            case 3: pages_[3] = std::make_unique<CMyPropertyPage7>(page, vars, optionValues); break;
            default: pages_[4] = std::make_unique<CMyPropertyPage8>(page, vars, optionValues); break;
        }
    }
}

void CScriptOptionPages::AddTo(ui::PropertySheet& sheet) {
    for (int i = 0; i < optpage::kPages; ++i)
        if (defined_[size_t(i)]) sheet.AddPage(pages_[size_t(i)].get());
}
