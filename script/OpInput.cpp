// Input opcodes: cursors, the cursor clip and position, the clickable areas, the
// navigation table and hit map of the main window, and the click wait.
#include <memory>

#include "game/CursorSet.h"
#include "game/GameWnd.h"
#include "platform/Input.h"
#include "platform/Types.h"
#include "res/InputText.h"
#include "platform/Sjis.h"
#include "script/ScriptVM.h"
#include "script/VarArray.h"

namespace {

constexpr int kAreaMask = kClickAreaCount - 1;
// IG flags: bit 0 a cancel is allowed (or the right button answers), bit 1 wait
// for the area, bit 2 use the recorded click.
constexpr uint8_t kIgCancelOrRight = 1;
constexpr uint8_t kIgWait = 2;
constexpr uint8_t kIgUseRecorded = 4;

CCursorSet* Cursors() { return g_pGameWnd != nullptr ? g_pGameWnd->GetCursors() : nullptr; }

}  // namespace

int CScriptVM::OpIM() {
    const uint8_t slot = ReadByte();
    const std::string file = ReadName();
    if (CCursorSet* cursors = Cursors()) cursors->LoadCursorFile(slot, file.c_str());
    EndOp();
    return 1;
}

int CScriptVM::OpIC() {
    const uint8_t number = ReadByte();
    if (CCursorSet* cursors = Cursors()) cursors->Select(number);
    EndOp();
    return 1;
}

int CScriptVM::OpIMS() {
    plat::RECT rect;
    rect.left = ReadValue();
    rect.top = ReadValue();
    rect.right = ReadValue();
    rect.bottom = ReadValue();
    std::unique_ptr<plat::RECT>* stored = g_pGameWnd != nullptr ? &g_pGameWnd->mouse.clipRect : nullptr;
    if (rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0) {
        plat::ClipCursor(nullptr);
        if (stored) stored->reset();
    } else {
        plat::POINT corner{rect.left, rect.top}, far{rect.right, rect.bottom};
        plat::ClientToScreen(&corner);
        plat::ClientToScreen(&far);
        rect = plat::RECT{corner.x, corner.y, far.x, far.y};
        plat::ClipCursor(&rect);
        // Kept so that a change of display mode can put the clip back.
        if (stored) {
            if (*stored == nullptr) *stored = std::make_unique<plat::RECT>();
            **stored = rect;
        }
    }
    EndOp();
    return 1;
}

int CScriptVM::OpIXY() {
    plat::POINT point;
    point.x = ReadValue();
    point.y = ReadValue();
    plat::ClientToScreen(&point);
    plat::SetCursorPos(point.x, point.y);
    EndOp();
    return 1;
}

int CScriptVM::OpIH() {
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
    if (g_pGameWnd != nullptr) {
        ClickArea& target = g_pGameWnd->areas.clickAreas[index & kAreaMask];
        area.highlighted = target.highlighted;
        target = area;
    }
    EndOp();
    return 1;
}

int CScriptVM::OpIG() {
    const int32_t areaVariable = ReadWord();
    const int32_t stateVariable = ReadWord();
    const int32_t count = ReadByte();
    const uint8_t flags = ReadByte();
    const bool bit0 = (flags & kIgCancelOrRight) != 0;
    const bool recorded = (flags & kIgUseRecorded) != 0;
    if (g_pGameWnd == nullptr) {
        EndOp();
        return 1;
    }
    if (!(flags & kIgWait)) {
        g_pGameWnd->PollAreaInput(areaVariable, stateVariable, count, bit0, recorded);
        EndOp();
        return 1;
    }
    g_pGameWnd->StartAreaHover(areaVariable, stateVariable, count, bit0, recorded);
    // The main window ends the instruction when an area is chosen; a hover that
    // did not start would leave the script waiting for ever.
    if (g_pGameWnd->areas.areaHoverMode == 0) EndOp();
    return 1;
}

int CScriptVM::OpIGINIT() {
    if (g_pGameWnd != nullptr) g_pGameWnd->StartAreaClickWait();
    EndOp();
    return 1;
}

int CScriptVM::OpIGRELEASE() {
    if (g_pGameWnd != nullptr) g_pGameWnd->StopAreaClickWait();
    EndOp();
    return 1;
}

int CScriptVM::OpIHK() {
    const uint8_t index = ReadByte();
    uint8_t values[8];
    // A truncating remainder, as the script expects: -1 becomes 255.
    for (uint8_t& value : values) value = static_cast<uint8_t>(ReadValue() % kClickAreaCount);
    if (g_pGameWnd != nullptr) {
        AreaNavEntry& entry = g_pGameWnd->areas.areaNav[index & kAreaMask];
        entry.up = values[0];
        entry.down = values[1];
        entry.left = values[2];
        entry.right = values[3];
        entry.upNext = values[4];
        entry.downNext = values[5];
        entry.leftNext = values[6];
        entry.rightNext = values[7];
        entry.valid = 1;
    }
    EndOp();
    return 1;
}

int CScriptVM::OpIHKDEF() {
    const int32_t value = ReadValue() % kClickAreaCount;
    if (g_pGameWnd != nullptr) g_pGameWnd->SetNavDefault(value);
    EndOp();
    return 1;
}

int CScriptVM::OpIHGL() {
    const std::string image = ReadLongName();
    const int32_t x = ReadValue();
    const int32_t y = ReadValue();
    if (g_pGameWnd != nullptr && !g_pGameWnd->LoadHitMap(image.c_str(), x, y))
        ShowMessage(plat::Sjis(res::input::kHitMapLoadFailed), plat::MB_OK);
    EndOp();
    return 1;
}

int CScriptVM::OpIHGC() {
    if (g_pGameWnd != nullptr) g_pGameWnd->ClearHitMap();
    EndOp();
    return 1;
}

int CScriptVM::OpIHGP() {
    int32_t values[9];
    for (int32_t& value : values) value = ReadValue();
    if (g_pGameWnd != nullptr) g_pGameWnd->PaintHitMap(values);
    EndOp();
    return 1;
}

int CScriptVM::OpCLK() {
    StartClickWait(ReadByte());
    return 1;
}

int CScriptVM::OpIGN() {
    const int32_t variable = ReadValue();
    const CCursorSet* cursors = Cursors();
    vars_->Set(variable, (cursors != nullptr ? cursors->GetShownSlot() : 0) - 14);
    EndOp();
    return 1;
}

int CScriptVM::OpCLKEXMCSET() {
    for (int32_t& cursor : clickCursor_) cursor = ReadValue();
    EndOp();
    return 1;
}
