// The clickable areas and the hit map as far as the input handlers and opcodes
// reach them. The areas' own machinery (hit tests, highlights, keyboard moves,
// polls and waits) arrives with its own work; until then no area is ever under
// a point, no wait or hover starts, and no hit map can be loaded.
#include "game/GameWnd.h"

int CGameWnd::HitTestArea(plat::POINT) { return -1; }
void CGameWnd::ReportAreaResult(int32_t, int32_t, int) {}
void CGameWnd::MoveAreaHighlightByKey(uint32_t) {}
void CGameWnd::UpdateAreaHover(plat::POINT) {}
void CGameWnd::SetNavDefault(int32_t value) {
    if (value != -1) areas.defaultArea = int8_t(value);
    areas.currentArea = -1;
    areas.escReleased = 0;
}
void CGameWnd::StartAreaClickWait() {}
void CGameWnd::StopAreaClickWait() {}
void CGameWnd::PollAreaInput(int32_t, int32_t, int32_t, bool, bool) {}
void CGameWnd::StartAreaHover(int32_t, int32_t, int32_t, bool, bool) {}
bool CGameWnd::LoadHitMap(const char*, int32_t, int32_t) { return false; }
void CGameWnd::ClearHitMap() {}
void CGameWnd::PaintHitMap(const int32_t*) {}
