// Scenario loads, sub-scenario calls, jumps, gosubs, computed jumps, and the two
// opcodes that hand control to another program.
#include <cstdio>

#include "platform/Types.h"
#include "res/ScriptStrings.h"
#include "res/Sjis.h"
#include "script/ChildProcess.h"
#include "script/ScriptHost.h"
#include "script/ScriptVM.h"

int CScriptVM::OpLS() {
    const std::string name = ReadName();
    ResetCallStacks();
    LoadScenario(name.c_str());
    EndOp();
    return 0;
}

int CScriptVM::OpLSBS() {
    const std::string name = ReadName();
    if (PushSubScenario(NextInstruction())) LoadScenario(name.c_str());
    EndOp();
    return 0;
}

int CScriptVM::OpSRET() {
    const std::string& noReturn = res::Sjis(res::kScriptNoSubScenarioReturn);
    if (subDepth_ == 0) {
        Fatal(noReturn, plat::MB_OK);
        EndOp();
        return 1;
    }
    --subDepth_;
    const SubScenarioEntry entry = subStack_[subDepth_];
    if (LoadScenario(entry.name.c_str()) && !JumpToOffset(entry.resume)) Fatal(noReturn, plat::MB_OK);
    EndOp();
    return 0;
}

int CScriptVM::OpJP() {
    JumpToLabel(ReadWord());
    EndOp();
    return 0;
}

int CScriptVM::OpJS() {
    const uint16_t label = ReadWord();
    EndOp();
    if (!PushGosub(NextInstruction())) return 1;
    JumpToLabel(label);
    return 0;
}

int CScriptVM::OpRT() {
    const std::string& noReturn = res::Sjis(res::kScriptNoGosubReturn);
    EndOp();
    if (gosubDepth_ == 0) {
        Fatal(noReturn, plat::MB_OK);
        return 1;
    }
    if (!JumpToOffset(gosub_[--gosubDepth_])) Fatal(noReturn, plat::MB_OK);
    return 0;
}

int CScriptVM::OnJump(bool gosub) {
    const int index = ReadValue();
    const int count = ReadByte();
    EndOp();
    if (index < 0 || index >= count) return 1;  // falls through; L skips the labels
    pc_ += static_cast<uint32_t>(index) * 2;
    const uint16_t label = ReadWord();
    if (gosub && !PushGosub(NextInstruction())) return 1;
    JumpToLabel(label);
    return 0;
}

int CScriptVM::OpONJP() { return OnJump(false); }
int CScriptVM::OpONJS() { return OnJump(true); }

int CScriptVM::OpCHILD() {
    const std::string name = ReadName();
    RunChildProgram(name);
    EndOp();
    return 1;
}

int CScriptVM::OpURL() {
    const std::string text = ReadLine(255);
    OpenUrl(text);
    script_host::ReactivateMainWindow();
    EndOp();
    return 1;
}

void CScriptVM::RunChildProgram(const std::string& name) {
    const ChildParams params = script_host::CurrentChildParams();
    const std::string path = FindChildProgram(params.gameFolder, name);
    if (path.empty()) {
        // The path the program was expected at, as the player would look for it.
        lastMessage_ = ChildCannotRunText(params.gameFolder + name + ".EXE");
        script_host::ShowAppMessage(lastMessage_, plat::MB_ICONHAND);
        return;
    }
    // A failed start shows its message itself.
    if (RunChildProcess(path, nullptr, params) == kChildNotStarted) lastMessage_ = ChildCannotRunText(path);
}
