// Scenario loads, sub-scenario calls, jumps, gosubs, computed jumps, and the two
// opcodes that hand control to another program.
#include <cstdio>

#include "platform/Sjis.h"
#include "platform/Types.h"
#include "res/ScriptStrings.h"
#include "script/ChildProcess.h"
#include "script/ScriptVM.h"

OpResult CScriptVM::OpLS() {
    const std::string name = ReadName();
    ResetCallStacks();
    LoadScenario(name.c_str());
    EndOp();
    return OpResult::PcSet;
}

OpResult CScriptVM::OpLSBS() {
    const std::string name = ReadName();
    if (PushSubScenario(NextInstruction())) LoadScenario(name.c_str());
    EndOp();
    return OpResult::PcSet;
}

OpResult CScriptVM::OpSRET() {
    const std::string& noReturn = plat::Sjis(res::kScriptNoSubScenarioReturn);
    if (subDepth_ == 0) {
        Fatal(noReturn, plat::MB_OK);
        EndOp();
        return OpResult::Next;
    }
    --subDepth_;
    const SubScenarioEntry entry = subStack_[subDepth_];
    if (LoadScenario(entry.name.c_str()) && !JumpToOffset(entry.resume)) Fatal(noReturn, plat::MB_OK);
    EndOp();
    return OpResult::PcSet;
}

OpResult CScriptVM::OpJP() {
    JumpToLabel(ReadWord());
    EndOp();
    return OpResult::PcSet;
}

OpResult CScriptVM::OpJS() {
    const uint16_t label = ReadWord();
    EndOp();
    if (!PushGosub(NextInstruction())) return OpResult::Next;
    JumpToLabel(label);
    return OpResult::PcSet;
}

OpResult CScriptVM::OpRT() {
    const std::string& noReturn = plat::Sjis(res::kScriptNoGosubReturn);
    EndOp();
    if (gosubDepth_ == 0) {
        Fatal(noReturn, plat::MB_OK);
        return OpResult::Next;
    }
    if (!JumpToOffset(gosub_[--gosubDepth_])) Fatal(noReturn, plat::MB_OK);
    return OpResult::PcSet;
}

OpResult CScriptVM::OnJump(bool gosub) {
    const int index = ReadValue();
    const int count = ReadByte();
    EndOp();
    if (index < 0 || index >= count) return OpResult::Next;  // falls through; L skips the labels
    pc_ += static_cast<uint32_t>(index) * 2;
    const uint16_t label = ReadWord();
    if (gosub && !PushGosub(NextInstruction())) return OpResult::Next;
    JumpToLabel(label);
    return OpResult::PcSet;
}

OpResult CScriptVM::OpONJP() { return OnJump(false); }
OpResult CScriptVM::OpONJS() { return OnJump(true); }

OpResult CScriptVM::OpCHILD() {
    const std::string name = ReadName();
    RunChildProgram(name);
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpURL() {
    const std::string text = ReadLine(255);
    OpenUrl(text);
    host_->ReactivateMainWindow();
    EndOp();
    return OpResult::Next;
}

void CScriptVM::RunChildProgram(const std::string& name) {
    // The child's parameters from the settings; the window system gives us no id a
    // child could use, so its window id says "no window".
    const GameAppSettings& settings = Settings();
    ChildParams params;
    params.gameFolder = settings.exeDir.Get();
    params.x = settings.windowX;
    params.y = settings.windowY;
    params.fullScreen = settings.fullScreen ? 1 : 0;
    params.seOn = settings.seOn ? 1 : 0;
    params.seLevel = settings.seLevel;
    params.bgmOn = settings.bgmOn ? 1 : 0;
    params.bgmLevel = settings.bgmLevel;
    params.windowId = 0;
    const std::string path = FindChildProgram(params.gameFolder, name);
    if (path.empty()) {
        // The path the program was expected at, as the player would look for it.
        lastMessage_ = ChildCannotRunText(params.gameFolder + name + ".EXE");
        host_->ShowAppMessage(lastMessage_, plat::MB_ICONHAND);
        return;
    }
    // A failed start shows its message itself.
    if (RunChildProcess(path, nullptr, params, *host_) == kChildNotStarted)
        lastMessage_ = ChildCannotRunText(path);
}
