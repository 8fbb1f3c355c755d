// The virtual VRAM that the graphics opcodes drive: the main window's, or one a
// test or tool installs (the interpreter then runs with no window at all).
#pragma once

class CVramManager;

namespace graphics_host {

// The installed VRAM, else the main window's; null when there is neither.
CVramManager* Vram();
// Installs a VRAM for the opcodes (null returns to the main window's).
void SetVram(CVramManager* vram);

}  // namespace graphics_host
