// The hosts through which the screens and the message windows reach the running
// game: one implementation of each over the main window (g_pGameWnd), the
// application's settings and the save file, and the message windows' view of an
// interpreter. Every answer reads the main window as it is now; without one
// (start-up, shutdown) it is "no", null or nothing.
#pragma once

#include <cstdint>

#include "textwnd/MsgWndScript.h"

class CScriptVM;
class CSysScreenHost;
class CSysScreenMgrHost;
class CMsgWndHost;
class CMsgWndTextHost;

// What the message windows ask of an interpreter, answered by `vm`; with a null
// interpreter every answer is "no", zero or nothing. Tests bind their own.
class CVmMsgWndScript final : public CMsgWndScript {
public:
    explicit CVmMsgWndScript(CScriptVM* vm = nullptr) : vm(vm) {}
    void Bind(CScriptVM* interpreter) { vm = interpreter; }

    bool IsSkipping(bool ignoreKey) const override;
    bool IsReadSkipActive() const override;
    bool IsKeySkip() const override;
    bool IsShiftSkip() const override;
    bool IsAutoMode() const override;
    int GetSkipModeBits() const override;
    void SetSkipModeBits(int bits) override;
    bool IsWaitingForClick() const override;
    void EndOp() override;
    void SetGameInfoTitle(const char* text) override;
    void SetGameInfoExcerpt(const char* text) override;
    int32_t GetVariable(int32_t index) const override;
    int32_t ResolveOperand(uint32_t valueWord) const override;
    void SetVariable(int32_t index, int32_t value) override;
    void SetRunEnabled(bool on) override;
    bool IsRead(int32_t k) const override;
    void MarkRead(int32_t k) override;
    void StopVoice() override;
    bool LoadVoice(const char* name) override;
    void PlayVoice() override;

private:
    CScriptVM* vm;
};

// The hosts of every screen, message window and typing engine of the running game.
CSysScreenHost& MainWindowScreenHost();
CSysScreenMgrHost& MainWindowScreenMgrHost();
CMsgWndHost& MainWindowMsgWndHost();
CMsgWndTextHost& MainWindowTextHost();
