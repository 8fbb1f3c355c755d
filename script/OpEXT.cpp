// The EXT opcode: saving and loading from the script, questions about slots,
// slot text and the system screens' kinds and texts.
#include <algorithm>
#include <string>

#include "graphics/VramManager.h"
#include "screens/SysScreenMgr.h"
#include "script/SaveSlots.h"
#include "script/ScriptVM.h"
#include "script/VarArray.h"

namespace {

// System screens 0 options .. 6 title.
constexpr int kScreenIdCount = 7;

}  // namespace

// The first byte picks a handler, and each handler reads its own operands in script order.
// Handlers return nothing, so one that gives up early still reaches EndOp here and the script
// moves on.
OpResult CScriptVM::OpEXT() {
    switch (ReadByte()) {
        case 1: ExtSave(); break;
        case 2: ExtLoad(); break;
        case 3: ExtSlotData(); break;
        case 4: ExtSlotTime(); break;
        case 5: ExtDrawSlotInfo(); break;
        case 6: ExtSetTextLayout(); break;
        case 7: ExtSetScreenKind(); break;
        case 8: ExtSetScreenStrings(); break;
        default:  // unknown sub-operations end too, so the script goes on
            break;
    }
    EndOp();
    return OpResult::Next;
}

// Both operands are read before the slot is checked; a slot outside 0 to kSlotCount - 1 saves
// nothing.
void CScriptVM::ExtSave() {
    const int slot = ReadValue();
    const int source = ReadValue();
    if (slot >= 0 && slot < save_record::kSlotCount) SaveToSlot(slot, source);
}

void CScriptVM::ExtLoad() { LoadFromSlot(ReadValue()); }

void CScriptVM::ExtSlotData() {
    const uint8_t kind = ReadByte();
    int a[5] = {};
    // The operand count must agree with the call made for that kind below: five values for kind 0,
    // four for 1 and 2, one for 3. Other kinds read nothing more.
    const int operands = kind == 0 ? 5 : kind == 1 || kind == 2 ? 4 : kind == 3 ? 1 : 0;
    for (int i = 0; i < operands; ++i) a[i] = ReadValue();
    switch (kind) {
        case 0: CopySlotFlags(a[0], a[1], a[2], a[3], a[4]); break;
        case 1: CopySlotVariables(a[0], a[1], a[2], a[3]); break;
        case 2: StoreSlotUsage(a[0], a[1], a[2], a[3]); break;
        case 3: StoreLatestSlot(a[0]); break;
        default: break;
    }
}

void CScriptVM::ExtSlotTime() {
    const int slot = ReadValue();
    int targets[6];
    // These are variable numbers, in the order year, month, day, hour, minute, second. When the
    // slot's time can't be read, all six variables keep their old values.
    for (int& target : targets) target = ReadValue();
    SYSTEMTIME t;
    if (!ReadSlotTime(slot, &t)) return;
    const int values[6] = {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
    for (int i = 0; i < 6; ++i) vars_->Set(targets[i], values[i]);
}

void CScriptVM::ExtDrawSlotInfo() {
    const int vramSlot = ReadValue();
    const int x = ReadValue();
    const int y = ReadValue();
    const int saveSlot = ReadValue();
    GameInfo info;
    if (!ReadSlotGameInfo(saveSlot, &info)) return;
    if (CVramManager* vram = Vram()) vram->DrawWrappedText(vramSlot, x, y, info.title);
}

void CScriptVM::ExtSetTextLayout() {
    int a[5];
    for (int& v : a) v = ReadValue();
    // Every line must take at least one byte of the text.
    const int charsPerLine = std::max(a[0], 1);
    // The indent stays below the line width: width 20 with indent 25 gives 19, and width 0 becomes
    // 1 with indent 0. The width's minimum of 1 also keeps the upper bound of the clamp from
    // dropping below 0.
    const int indent = std::clamp(a[2], 0, charsPerLine - 1);
    if (CVramManager* vram = Vram()) vram->SetTextLayout(charsPerLine, a[1], indent, a[3], a[4] != 0 ? 1 : 0);
}

void CScriptVM::ExtSetScreenKind() {
    // Screens count from 1 here, so 1 to 7 become 0 to 6, while ExtSetScreenStrings takes 0 to 6
    // directly.
    const int id = ReadValue() - 1;
    const int kind = ReadValue();
    if (id < 0 || id >= kScreenIdCount) return;
    if (CSysScreenMgr* screens = host_->Screens()) screens->SetScreenKind(id, kind + 5);
}

void CScriptVM::ExtSetScreenStrings() {
    const int id = ReadValue();
    const int count = ReadWord();
    CSysScreenMgr* screens = id >= 0 && id < kScreenIdCount ? host_->Screens() : nullptr;
    // The lines are read even when no screen takes them; each is kept whole.
    for (int i = 0; i < count && !AtInstructionEnd(); ++i) {
        const std::string line = ReadBoundedName(std::string::npos);
        if (screens) screens->SetScreenString(id, i, line.c_str());
    }
}
