// The game's side of the media folders' hosts: what the channel manager reports
// upward, and the message windows the VRAM manager draws over the picture. The
// main window wires them when it makes its managers (CGameWnd::OnCreate).
#pragma once

#include <memory>

class CMsgWndOverlay;
class CSoundChannelListener;

// Hears the channel manager for the main window g_pGameWnd as it is now: a freed
// channel clears the interpreter's record of it, and the voice and the music wait
// once after the game came back to the foreground. Without a main window (start-up,
// shutdown) it does nothing and no wait is due.
CSoundChannelListener& MainWindowSoundListener();

// The eight message windows of the game, answering to the main window.
std::unique_ptr<CMsgWndOverlay> MakeMainWindowMsgWnds();
