#include "screens/SysScreenMgr.h"

// No screen exists yet: nothing to create, tick or paint, and nothing opens.
bool CSysScreenMgr::Init() { return true; }
void CSysScreenMgr::Tick(uint32_t) {}
bool CSysScreenMgr::IsAnyScreenOpen() const { return false; }
bool CSysScreenMgr::IsScreenOpen(int) const { return false; }
bool CSysScreenMgr::OpenConfirm(const char*, ConfirmCallback) { return false; }
void CSysScreenMgr::SetScreenKind(int, int) {}
void CSysScreenMgr::SetScreenString(int, int, const char*) {}
void CSysScreenMgr::PaintSnapshot(plat::DC*, const plat::RECT&) {}
// With no screen open nothing ever reaches these.
void CSysScreenMgr::OnLButtonDown(uint32_t, plat::POINT) {}
void CSysScreenMgr::OnLButtonUp(uint32_t, plat::POINT) {}
void CSysScreenMgr::OnRButtonDown(uint32_t, plat::POINT) {}
void CSysScreenMgr::OnRButtonUp(uint32_t, plat::POINT) {}
void CSysScreenMgr::OnMButtonDown(uint32_t, plat::POINT) {}
void CSysScreenMgr::OnMButtonUp(uint32_t, plat::POINT) {}
void CSysScreenMgr::OnMouseMove(uint32_t, plat::POINT) {}
void CSysScreenMgr::OnMouseWheel(uint32_t, int16_t, plat::POINT) {}
void CSysScreenMgr::OnKeyDown(uint32_t) {}
void CSysScreenMgr::OnKeyUp(uint32_t) {}
