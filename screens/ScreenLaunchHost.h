// What the system menu and the title screen ask of the main game window: the
// other screens they open, the save and load permissions, the quick load from
// the title, the script variable that receives the title's choice and the quit
// request. The game implements it over its main window (game/GameHosts.cpp);
// tests bring their own. Without a main window nothing opens and nothing is
// allowed (CNullScreenLaunchHost).
#pragma once

#include <cstdint>

class CScreenLaunchHost {
public:
    virtual ~CScreenLaunchHost() = default;

    // The screens opened over the menu or the title; true when one opened.
    virtual bool OpenSaveScreen() = 0;
    virtual bool OpenLoadScreen() = 0;
    virtual bool OpenOptionsScreen() = 0;
    virtual bool OpenBacklogScreen() = 0;
    // The main window's permissions of saving and loading.
    virtual bool IsSaveAllowed() = 0;
    virtual bool IsLoadAllowed() = 0;
    // Quick loads: whether any of slots 50..59 holds a save, whether a quick load
    // asks first, the load of the newest of them (true only when it was loaded),
    // and the question (true when it is being asked; its yes makes the load).
    virtual bool AnyQuickSlotUsed() = 0;
    virtual bool IsQuickConfirmOn() = 0;
    virtual bool QuickLoad() = 0;
    virtual bool AskQuickLoad() = 0;
    // A variable of the interpreter.
    virtual void SetScriptVariable(int32_t index, int32_t value) = 0;
    // Asks the main window to close, as its close box does.
    virtual void RequestClose() = 0;
};

// The answer without a main window: nothing opens, nothing is allowed or loaded.
class CNullScreenLaunchHost final : public CScreenLaunchHost {
public:
    static CNullScreenLaunchHost& Instance() {
        static CNullScreenLaunchHost host;
        return host;
    }
    bool OpenSaveScreen() override { return false; }
    bool OpenLoadScreen() override { return false; }
    bool OpenOptionsScreen() override { return false; }
    bool OpenBacklogScreen() override { return false; }
    bool IsSaveAllowed() override { return false; }
    bool IsLoadAllowed() override { return false; }
    bool AnyQuickSlotUsed() override { return false; }
    bool IsQuickConfirmOn() override { return true; }
    bool QuickLoad() override { return false; }
    bool AskQuickLoad() override { return false; }
    void SetScriptVariable(int32_t, int32_t) override {}
    void RequestClose() override {}
};
