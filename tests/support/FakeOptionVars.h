// The interpreter's variables as the option pages see them: a map, 0 where nothing
// was written.
#pragma once

#include <cstdint>
#include <map>

#include "dialogs/OptionPage.h"

namespace test {

class FakeOptionVars : public COptionVarHost {
public:
    int32_t GetOptionVariable(int index) const override {
        auto it = values.find(index);
        return it == values.end() ? 0 : it->second;
    }
    void SetOptionVariable(int index, int32_t value) override { values[index] = value; }
    std::map<int, int32_t> values;
};

}  // namespace test
