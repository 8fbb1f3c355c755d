// The system, dialog and timer opcodes: the script's yes/no question on the
// confirmation screen, the timed wait, the right-click and quick-save
// permissions, the save title, the script's time counter, and the accessors the
// screens and the main window use.
#include <cstdio>
#include <string>

#include "io/GameAppSettings.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/Sjis.h"
#include "res/SystemText.h"
#include "screens/SysScreenMgr.h"
#include "script/ScriptHost.h"
#include "script/ScriptVM.h"
#include "script/VarArray.h"

namespace {
constexpr int kConfirmScreen = CSysScreenMgr::kConfirm;

// An archive or folder name of the data folder: no separators, no "..", nothing absolute.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name.find_first_of("/\\:") == std::string::npos && name != "." &&
           name.find("..") == std::string::npos;
}

const char* UnusableText(int kind) {
    switch (kind) {
        case 0: return res::system::kScenarioUnusable;
        case 1: return res::system::kGraphicsUnusable;
        case 2: return res::system::kSeUnusable;
        case 3:
        case 5: return res::system::kMusicUnusable;
        case 4: return res::system::kVoiceUnusable;
        default: return res::system::kDataUnusable;
    }
}
}  // namespace

OpResult CScriptVM::OpCNF() {
    const uint8_t kind = ReadByte();
    const std::string name = ReadName();
    EndOp();
    bool replaced = false;
    if (IsPlainName(name)) {
        if (kind == 0) {
            if (std::unique_ptr<ScenarioSource> source = host_->OpenScenarioArchiveNamed(name)) {
                source_ = std::move(source);
                replaced = true;
            }
        } else {
            if (kind == 5 && IsMusicEntryOpen()) CloseMusicEntry();
            replaced = host_->ReplaceDataArchive(kind, name);
            // Without a wave-music kind a failed replacement of it is not reported.
            if (!replaced && kind == 5 && !Settings().HasWaveMusicFolder()) return OpResult::Next;
        }
    }
    if (!replaced) {
        char text[320];
        std::snprintf(text, sizeof text, plat::Sjis(UnusableText(kind)).c_str(), name.c_str());
        Fatal(text, plat::MB_OK);
    }
    return OpResult::Next;
}

OpResult CScriptVM::OpMSGBOX() {
    const int32_t variable = ReadValue();
    ReadLine(255);  // the question is part of the screen's pictures
    const uint8_t kind = ReadByte();
    CSysScreenMgr* screens = host_->Screens();
    // A question while one is already open would never be answered: it ends at once.
    if (!screens || screens->IsScreenOpen(kConfirmScreen)) {
        if (!screens) vars_->Set(variable, 0);
        EndOp();
        return OpResult::Next;
    }
    system_.msgBoxVariable = variable;
    screens->SetScreenKind(kConfirmScreen, kind);
    if (!screens->OpenConfirm("", [this](bool yes) { SetResultAndEnd(yes ? 1 : 0); })) {
        // The question cannot be asked: it counts as no.
        SetResultAndEnd(0);
    }
    return OpResult::Next;
}

OpResult CScriptVM::OpOPSL() {
    const uint8_t kind = ReadByte();
    // The script waits under the screen: it does not run while a screen is open.
    if (CSysScreenMgr* screens = host_->Screens()) {
        if (kind == 0 || kind == 2)
            screens->OpenSave();
        else if (kind == 1 || kind == 3)
            screens->OpenLoad();
    }
    EndOp();
    return OpResult::Next;
}

// The title screen runs while the script waits for the screens to close; it
// writes the player's choice into the variable as it closes.
OpResult CScriptVM::OpTITLE() {
    const int32_t variable = ReadValue();
    EndOp();
    CSysScreenMgr* screens = host_->Screens();
    // Without a title to show the story starts: the choice is start (0), not
    // whatever the variable held before.
    if (!screens || !screens->OpenTitle(variable)) vars_->Set(variable, 0);
    return OpResult::Next;
}

void CScriptVM::SetResultAndEnd(int answer) {
    vars_->Set(system_.msgBoxVariable, answer);
    EndOp();
}

OpResult CScriptVM::OpATIMES() {
    // The deadline counts in the passes' game time, the clock AWAIT compares with.
    waitDeadline_ = passTime_ + uint32_t(ReadValue());
    EndOp();
    return OpResult::Next;
}

// Stays in progress: ContinueOp ends it once the pass time reaches the deadline.
OpResult CScriptVM::OpAWAIT() { return OpResult::Next; }

OpResult CScriptVM::OpPPF() {
    host_->SetRightClickMenuAllowed(ReadByte() != 0);
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpSVF() {
    const uint8_t on = ReadByte();
    host_->SetQuickSaveAllowed(on != 0, on == 1);
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpOPPROP() {
    EndOp();
    if (CSysScreenMgr* screens = host_->Screens()) screens->OpenOptions();
    return OpResult::Next;
}

OpResult CScriptVM::OpGRPOUT() {
    GrpOutRequest& r = system_.screenshot;
    r = GrpOutRequest{};
    r.plane = uint32_t(ReadValue());
    const auto copyName = [](char(&to)[GrpOutRequest::kNameBytes], const std::string& name) {
        name.copy(to, sizeof to - 1);
    };
    copyName(r.prefix, ReadName());
    r.digits = ReadByte();
    r.hexadecimal = ReadByte() != 0 ? 1 : 0;
    copyName(r.overlay, ReadName());
    copyName(r.mask, ReadName());
    host_->RequestScreenSave(&r);
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpSETGAMEINFO() {
    SetGameInfoTitle(ReadLine(255).c_str());
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpTIMERSET() {
    StartTimeCounter(uint32_t(ReadValue()));
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpTIMEREND() {
    StopTimeCounter();
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpTIMERGET() {
    const uint16_t variable = ReadWord();
    vars_->Set(variable, int32_t(GetTimeCounter()));
    EndOp();
    return OpResult::Next;
}

void CScriptVM::StartTimeCounter(uint32_t value) {
    system_.counterRunning = 1;
    system_.counterPaused = 0;
    system_.counterValue = value;
    system_.counterLast = plat::NowMs();
}

uint32_t CScriptVM::GetTimeCounter() {
    if (!system_.counterRunning) return 0;
    if (system_.counterPaused) return system_.counterValue;
    const uint32_t now = plat::NowMs();
    system_.counterValue += now - system_.counterLast;
    system_.counterLast = now;
    return system_.counterValue;
}

void CScriptVM::PauseTimeCounter(bool pause) {
    if (!system_.counterRunning || (system_.counterPaused != 0) == pause) return;
    const uint32_t now = plat::NowMs();
    if (pause) system_.counterValue += now - system_.counterLast;
    system_.counterLast = now;
    system_.counterPaused = pause ? 1 : 0;
}

bool CScriptVM::IsBacklogAllowed() const { return host_->IsBacklogAllowed(); }
void CScriptVM::SetBacklogAllowed(bool on) { host_->SetBacklogAllowed(on); }
