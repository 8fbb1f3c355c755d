// The option-page instructions: the script describes up to five pages of its own
// for the settings sheet (TAGSET, FRAMESET), their radio buttons, check boxes and
// sliders bound to variables (RBSET, CBSET, SLDRSET), and switches controls off and
// on (DISABLE, ENABLE). A control's stored value in the system block's option table
// carries the player's setting from one run to the next: defining a control takes
// the stored value into its variables, or stores the variables when none is kept.
// Places outside the five pages, six groups and 24 items, or not defined yet, are
// ignored.
#include <memory>
#include <string>

#include "dialogs/SetPage.h"
#include "io/SystemDataFile.h"
#include "script/ScriptHost.h"
#include "script/ScriptVM.h"
#include "script/VarArray.h"

int32_t& CScriptVM::StoredOption(int page, int group, int item) const {
    return SaveFile().block.optionValues[optpage::OptionIndex(page, group, item)];
}

CSetGroup* CScriptVM::DefinedGroup(uint8_t page, uint8_t group) const {
    if (page >= optpage::kPages || group >= optpage::kGroups || !dialogPages_[page]) return nullptr;
    return dialogPages_[page]->Group(group);
}

OpResult CScriptVM::OpTAGSET() {
    const uint8_t page = ReadByte();
    const std::string title = ReadLongName();
    EndOp();
    if (page < optpage::kPages) dialogPages_[page] = std::make_unique<CSetPage>(title);
    return OpResult::Next;
}

OpResult CScriptVM::OpFRAMESET() {
    const uint8_t page = ReadByte();
    const uint8_t group = ReadByte();
    const std::string name = ReadLine(64);
    EndOp();
    if (page < optpage::kPages && group < optpage::kGroups && dialogPages_[page])
        dialogPages_[page]->SetGroup(group, name);
    return OpResult::Next;
}

OpResult CScriptVM::DefineButton(uint8_t kind) {
    const uint8_t page = ReadByte();
    const uint8_t g = ReadByte();
    const uint8_t item = ReadByte();
    const uint16_t variable = ReadWord();
    const std::string label = ReadLongName();
    EndOp();
    CSetGroup* group = DefinedGroup(page, g);
    if (!group || item >= optpage::kItems) return OpResult::Next;
    auto control = std::make_unique<CSetControl>();
    if (kind == CSetControl::kRadio)
        control->InitRadio(label, item, variable);
    else
        control->InitCheckBox(label, item, variable);
    group->PutControl(item, std::move(control));
    dialogPages_[page]->Layout();
    // A group that no longer fits the page went with its controls.
    if (dialogPages_[page]->Group(g) != group) return OpResult::Next;

    int32_t& stored = StoredOption(page, g, item);
    if (stored != -1)
        vars_->Set(variable, stored);
    else
        stored = vars_->Get(variable) & 0xFF;

    if (kind == CSetControl::kRadio) {
        // The radio buttons of a group are one choice: they all show and set the
        // variable of the group's first radio button.
        const CSetControl* first = nullptr;
        for (const auto& c : group->controls) {
            if (!c || c->kind != CSetControl::kRadio) continue;
            if (!first)
                first = c.get();
            else
                c->variable = first->variable;
        }
    }
    return OpResult::Next;
}

OpResult CScriptVM::OpRBSET() { return DefineButton(CSetControl::kRadio); }

OpResult CScriptVM::OpCBSET() { return DefineButton(CSetControl::kCheckBox); }

OpResult CScriptVM::OpSLDRSET() {
    const uint8_t page = ReadByte();
    const uint8_t g = ReadByte();
    const uint8_t item = ReadByte();
    const uint8_t hasCheck = ReadByte();
    const std::string title = ReadLongName();
    const std::string minimumLabel = ReadLongName();
    const std::string maximumLabel = ReadLongName();
    const uint8_t steps = ReadByte();
    const int32_t minimum = ReadValue();
    const int32_t maximum = ReadValue();
    const int32_t initial = ReadValue();
    const uint8_t pageSize = ReadByte();
    const uint16_t checkVariable = ReadWord();
    const uint16_t sliderVariable = ReadWord();
    EndOp();
    CSetGroup* group = DefinedGroup(page, g);
    if (!group || item >= optpage::kItems) return OpResult::Next;
    auto control = std::make_unique<CSetControl>();
    control->InitSlider(title, maximumLabel, minimumLabel, item, steps, uint16_t(maximum), uint16_t(minimum),
                        pageSize, uint16_t(initial), checkVariable, sliderVariable, hasCheck != 0);
    vars_->Set(sliderVariable, int16_t(uint16_t(initial)));
    group->PutControl(item, std::move(control));
    dialogPages_[page]->Layout();
    if (dialogPages_[page]->Group(g) != group) return OpResult::Next;

    int32_t& stored = StoredOption(page, g, item);
    if (stored == -1) {
        // A slider without a check box keeps its plain value, as a load reads it.
        stored = hasCheck ? optpage::PackCheckSlider(vars_->Get(checkVariable), vars_->Get(sliderVariable))
                          : vars_->Get(sliderVariable);
    } else if (hasCheck) {
        vars_->Set(sliderVariable, int16_t(uint16_t(stored & 0xFFFF)));
        vars_->Set(checkVariable, stored >> 16);
    } else {
        vars_->Set(sliderVariable, stored);
    }
    return OpResult::Next;
}

OpResult CScriptVM::SetControlEnabled(bool on) {
    const uint8_t page = ReadByte();
    const uint8_t g = ReadByte();
    const uint8_t item = ReadByte();
    EndOp();
    if (CSetGroup* group = DefinedGroup(page, g))
        if (CSetControl* control = group->Control(item)) control->enabled = on ? 1 : 0;
    return OpResult::Next;
}

OpResult CScriptVM::OpDISABLE() { return SetControlEnabled(false); }

OpResult CScriptVM::OpENABLE() { return SetControlEnabled(true); }

bool CScriptVM::LookupOptionControl(int page, int group, int item, OptionControlRef& out) const {
    if (page < 0 || page >= optpage::kPages || !dialogPages_[page]) return false;
    const CSetGroup* g = dialogPages_[page]->Group(group);
    const CSetControl* c = g ? g->Control(item) : nullptr;
    if (!c) return false;
    out.kind = c->kind;
    out.variable = c->kind == CSetControl::kSlider ? c->sliderVariable : c->variable;
    out.checkVariable = c->checkVariable;
    out.hasCheck = c->kind == CSetControl::kSlider && c->hasCheck != 0;
    return true;
}
