// The interpreter's variables as the option pages of the settings sheet read and
// write them.
#pragma once

#include <cstdint>

#include "dialogs/OptionPage.h"
#include "script/ScriptVM.h"

class CScriptOptionVars : public COptionVarHost {
public:
    explicit CScriptOptionVars(CScriptVM& vm) : vm_(vm) {}
    int32_t GetOptionVariable(int index) const override { return vm_.GetVariable(index); }
    void SetOptionVariable(int index, int32_t value) override { vm_.SetVariable(index, value); }

private:
    CScriptVM& vm_;
};
