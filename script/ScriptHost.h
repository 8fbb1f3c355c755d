// What the interpreter asks of the rest of the game: the scenario archive, message
// boxes, the screens, the message windows, the sound channels and the cursor.
// Kept in one place so the interpreter itself runs, and is tested, with no main
// window at all (g_pGameWnd null): there are then no screens to wait for, message
// boxes go to the platform's own box, and the sound calls do nothing.
#pragma once

#include <memory>
#include <string>

class ScenarioSource;
struct ChildParams;

namespace script_host {

// The "ISF" data kind in folder setting 0; null when it cannot be used (the
// reader has shown why).
std::unique_ptr<ScenarioSource> OpenScenarioArchive();
// The first scenario to run ("START" unless the settings name another).
std::string StartScenarioName();

// A message box captioned with the window title, or the platform's box when no
// main window exists. The text is CP932.
void ShowMessage(const std::string& cp932Text, unsigned style);

// The application's own message box (not captioned by the window).
void ShowAppMessage(const std::string& cp932Text, unsigned style);

bool AnyScreenOpen();
void NotifyScreensGameLoaded();
// Every message window stops typing (a new scenario begins).
void StopMessageTyping();
void RestoreDefaultCursor();

// Sound channels 0..41 of the channel manager; nothing when it is absent.
void StopChannel(int channel);
void StopAndFreeChannel(int channel);

// The child program's parameters from the settings and the main window.
ChildParams CurrentChildParams();
// Around a child program: the window steps aside (hidden, or modal in full
// screen) and comes back afterwards with its display mode, mixer levels and sound
// device restored; the sound device keeps every loaded sound.
void BeginChildProgram(bool fullScreen);
void EndChildProgram(bool fullScreen);
// Dispatches the queued window events while the script waits for a child.
void PumpEvents();
// After a URL was handed to the desktop, the main window becomes active again.
void ReactivateMainWindow();

}  // namespace script_host
