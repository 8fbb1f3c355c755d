#include "screens/SysScreenMgr.h"

// No screen exists yet: nothing to create, tick or paint, and nothing opens.
bool CSysScreenMgr::Init() { return true; }
void CSysScreenMgr::Tick(uint32_t) {}
bool CSysScreenMgr::IsAnyScreenOpen() const { return false; }
bool CSysScreenMgr::IsScreenOpen(int) const { return false; }
bool CSysScreenMgr::OpenConfirm(const char*, ConfirmCallback, CGameWnd*) { return false; }
void CSysScreenMgr::SetScreenKind(int, int) {}
void CSysScreenMgr::PaintSnapshot(plat::DC*, const plat::RECT&) {}
