// Choices, slides and the multi-line display of a message window. These arrive
// with the choices task; until then a window opens, closes and hides without
// sliding, and shows no items.
#include "textwnd/MsgWnd.h"

// Filled by the choices task.
void CMsgWnd::OpenChoice(int32_t, int32_t) {}
// Filled by the choices task.
void CMsgWnd::CloseChoice() {}
// Filled by the choices task.
void CMsgWnd::SetChoiceItem(int32_t, const char*, int32_t, int32_t, int32_t, int32_t) {}
// Filled by the choices task.
void CMsgWnd::ClearChoices() {}
// Filled by the choices task.
void CMsgWnd::ShuffleChoices() {}
// Filled by the choices task.
void CMsgWnd::AddLabel(const char*, int32_t, int32_t, int32_t, int32_t, plat::COLORREF, plat::COLORREF) {}
// Filled by the choices task.
void CMsgWnd::ChoiceInput(int32_t, int32_t) {}
// Filled by the choices task.
void CMsgWnd::SetChoiceColours(const plat::COLORREF*) {}
// Filled by the choices task.
void CMsgWnd::RedrawChoices() {}
// Filled by the choices task.
void CMsgWnd::DropChoiceItems() {}
// Filled by the choices task.
void CMsgWnd::ChoiceLButtonDown(plat::POINT) {}
// Filled by the choices task.
void CMsgWnd::ChoiceLButtonUp(plat::POINT) {}
// Filled by the choices task.
void CMsgWnd::ChoiceMouseMove(plat::POINT) {}
// Filled by the choices task.
void CMsgWnd::ChoiceKeyUp(uint32_t) {}
// Filled by the choices task (the choice keys).
void CMsgWnd::OnKeyDown(uint32_t) {}

// Filled by the choices task: opens at once until the slide lands.
void CMsgWnd::OpenTextSliding(int32_t) { OpenText(); }
// Filled by the choices task: closes at once until the slide lands.
void CMsgWnd::CloseTextSliding(int32_t) { CloseText(); }
// Filled by the choices task: hides and shows at once until the slide lands.
void CMsgWnd::SlideShowHide(int32_t hide) { ShowHide(hide != 0, true); }
// Filled by the choices task.
void CMsgWnd::UpdateSlide() {}

// Filled by the choices task.
void CMsgWnd::StartMultiLine(const uint8_t*, int32_t) {}
// Filled by the choices task.
void CMsgWnd::SetMultiLineStream(const uint8_t*, int32_t, int32_t) {}
// Filled by the choices task.
void CMsgWnd::UpdateMultiLine() {}
