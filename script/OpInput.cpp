// Input opcodes: cursors, the cursor clip and position, the clickable areas, the
// navigation table and hit map of the main window, and the click wait.
#include "platform/Input.h"
#include "platform/Sjis.h"
#include "platform/Types.h"
#include "res/InputText.h"
#include "script/ScriptVM.h"
#include "script/VarArray.h"

namespace {

constexpr int kAreaMask = kClickAreaCount - 1;
// IG flags: bit 0 a cancel is allowed (or the right button answers), bit 1 wait
// for the area, bit 2 use the recorded click.
constexpr uint8_t kIgCancelOrRight = 1;
constexpr uint8_t kIgWait = 2;
constexpr uint8_t kIgUseRecorded = 4;

}  // namespace

OpResult CScriptVM::OpIM() {
    const uint8_t slot = ReadByte();
    const std::string file = ReadName();
    host_->LoadCursorFile(slot, file.c_str());
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpIC() {
    const uint8_t number = ReadByte();
    host_->SelectCursor(number);
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpIMS() {
    plat::RECT rect;
    rect.left = ReadValue();
    rect.top = ReadValue();
    rect.right = ReadValue();
    rect.bottom = ReadValue();
    if (rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0) {
        plat::ClipCursor(nullptr);
        host_->StoreCursorClip(nullptr);
    } else {
        plat::POINT corner{rect.left, rect.top}, far{rect.right, rect.bottom};
        plat::ClientToScreen(&corner);
        plat::ClientToScreen(&far);
        rect = plat::RECT{corner.x, corner.y, far.x, far.y};
        plat::ClipCursor(&rect);
        // Kept so that a change of display mode can put the clip back.
        host_->StoreCursorClip(&rect);
    }
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpIXY() {
    plat::POINT point;
    point.x = ReadValue();
    point.y = ReadValue();
    plat::ClientToScreen(&point);
    plat::SetCursorPos(point.x, point.y);
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpIH() {
    const uint8_t index = ReadByte();
    ClickArea area;
    area.left = ReadValue();
    area.top = ReadValue();
    area.right = ReadValue();
    area.bottom = ReadValue();
    area.conditionKind = ReadByte();
    area.number = ReadWord();
    area.red = ReadByte();
    area.green = ReadByte();
    area.blue = ReadByte();
    host_->SetClickArea(index & kAreaMask, area);
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpIG() {
    const int32_t areaVariable = ReadWord();
    const int32_t stateVariable = ReadWord();
    const int32_t count = ReadByte();
    const uint8_t flags = ReadByte();
    const bool bit0 = (flags & kIgCancelOrRight) != 0;
    const bool recorded = (flags & kIgUseRecorded) != 0;
    if (!(flags & kIgWait)) {
        host_->PollAreaInput(areaVariable, stateVariable, count, bit0, recorded);
        EndOp();
        return OpResult::Next;
    }
    // The main window ends the instruction when an area is chosen; a hover that
    // did not start (or no window to hover in) would leave the script waiting for ever.
    if (!host_->StartAreaHover(areaVariable, stateVariable, count, bit0, recorded)) EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpIGINIT() {
    host_->StartAreaClickWait();
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpIGRELEASE() {
    host_->StopAreaClickWait();
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpIHK() {
    const uint8_t index = ReadByte();
    uint8_t values[8];
    // A truncating remainder, as the script expects: -1 becomes 255.
    for (uint8_t& value : values) value = static_cast<uint8_t>(ReadValue() % kClickAreaCount);
    AreaNavEntry entry;
    entry.up = values[0];
    entry.down = values[1];
    entry.left = values[2];
    entry.right = values[3];
    entry.upNext = values[4];
    entry.downNext = values[5];
    entry.leftNext = values[6];
    entry.rightNext = values[7];
    host_->SetAreaNav(index & kAreaMask, entry);
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpIHKDEF() {
    const int32_t value = ReadValue() % kClickAreaCount;
    host_->SetNavDefault(value);
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpIHGL() {
    const std::string image = ReadLongName();
    const int32_t x = ReadValue();
    const int32_t y = ReadValue();
    if (!host_->LoadHitMap(image.c_str(), x, y))
        ShowMessage(plat::Sjis(res::input::kHitMapLoadFailed), plat::MB_OK);
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpIHGC() {
    host_->ClearHitMap();
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpIHGP() {
    int32_t values[9];
    for (int32_t& value : values) value = ReadValue();
    host_->PaintHitMap(values);
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpCLK() {
    StartClickWait(ReadByte());
    return OpResult::Next;
}

OpResult CScriptVM::OpIGN() {
    const int32_t variable = ReadValue();
    vars_->Set(variable, host_->ShownCursorSlot() - 14);
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpCLKEXMCSET() {
    for (int32_t& cursor : click_.cursors) cursor = ReadValue();
    EndOp();
    return OpResult::Next;
}
