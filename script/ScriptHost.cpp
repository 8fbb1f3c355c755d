#include "script/ScriptHost.h"

#include <cstdio>

#include "platform/TextCodec.h"
#include "script/ChildProcess.h"
#include "script/ScriptVM.h"

namespace script_host {

std::unique_ptr<ScenarioSource> OpenScenarioArchive() {
    // Integration point: the packed-file reader over "ISF" (folder setting 0).
    return nullptr;
}

std::string StartScenarioName() { return "START"; }

void ShowMessage(const std::string& cp932Text, unsigned style) {
    // Integration point: CGameWnd::MessageBoxTitled, or the platform's box.
    std::fprintf(stderr, "taleloom: %s\n", plat::Cp932ToUtf8(cp932Text).c_str());
}

bool AnyScreenOpen() { return false; }
void NotifyScreensGameLoaded() {}
void StopMessageTyping() {}
void RestoreDefaultCursor() {}
void ShowAppMessage(const std::string& cp932Text, unsigned style) { ShowMessage(cp932Text, style); }
void StopChannel(int channel) {}
void StopAndFreeChannel(int channel) {}

ChildParams CurrentChildParams() { return ChildParams{}; }
void BeginChildProgram(bool fullScreen) {}
void EndChildProgram(bool fullScreen) {}
void PumpEvents() {}
void ReactivateMainWindow() {}

}  // namespace script_host
