// The main window's screen and dialog launchers and the quick save and load, as
// far as the input handlers reach them. The screens, the property sheets and the
// quick slots arrive with their own work; until then the openers find no screen
// to open and answer false, and the quick save and load do nothing.
#include "game/GameApp.h"
#include "game/GameWnd.h"
#include "io/SystemDataFile.h"
#include "screens/SysScreenMgr.h"
#include "script/ScriptVM.h"

namespace {
constexpr int kFirstQuickSlot = 50;
constexpr int kLastQuickSlot = 59;
}  // namespace

bool CGameWnd::OpenMenuScreen() { return false; }
bool CGameWnd::OpenBacklogScreenNow() { return false; }

bool CGameWnd::OpenConfirm(const char* text, void (*callback)(bool yes, CGameWnd* window),
                           CGameWnd* context) {
    return screenMgr != nullptr &&
           screenMgr->OpenConfirm(text, [callback, context](bool yes) { callback(yes, context); });
}

bool CGameWnd::IsScreenOpen(int id) const { return screenMgr != nullptr && screenMgr->IsScreenOpen(id); }

void CGameWnd::SetConfirmKind(int id, int kind) {
    if (screenMgr) screenMgr->SetScreenKind(id, kind);
}

void CGameWnd::PlaySystemSound(const char*, int, int) {}

bool CGameWnd::AnyQuickSlotUsed() const {
    for (int slot = kFirstQuickSlot; slot <= kLastQuickSlot; ++slot)
        if (theSystemData.directory[slot].offset != 0) return true;
    return false;
}

bool CGameWnd::IsQuickConfirmOn() const { return theSystemData.block.quickWithoutAsking == 0; }

void CGameWnd::QuickSave() {}
void CGameWnd::QuickLoad() {}
void CGameWnd::ReturnToTitle() {}
void CGameWnd::OpenSystemSheet(int) {}
void CGameWnd::OpenDataSheet(int, int, int) {}

void QuickSaveConfirmCallback(bool yes, CGameWnd* window) {
    if (window != nullptr && yes) window->QuickSave();
}

void QuickLoadConfirmCallback(bool yes, CGameWnd* window) {
    if (window == nullptr) return;
    if (yes) {
        window->QuickLoad();
    } else if (CScriptVM* vm = window->GetVm()) {
        // The answering click must not also end a click wait.
        vm->SetWaitForRelease();
    }
}
