// A scripted player for dialogs in the headless backend: a list of steps (click a
// control, drag a slider to a value, press a key, pick a page, look at the dialog),
// each run when the top dialog's modal loop has nothing left to do. Steps become
// scripted input at the present time of the clock (platform/headless/Headless.h), so
// the dialog sees the same messages a player's mouse and keyboard would give.
// Controls are found in the top dialog by id or by their text; a step whose control
// is not there is recorded in Errors() and skipped. Once the steps are used up a
// dialog still open is cancelled (Toolkit.h, SetIdleHook).
//
// One driver at a time: it is the toolkit's idle hook while it lives.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plat::ui {

class Dialog;
class Control;
class Panel;

class ScriptedDriver {
public:
    // A control by id (text empty) or by its text (CP932).
    struct Target {
        int id = 0;
        std::string textCp932;
        static Target Id(int id) { return Target{id, {}}; }
        static Target Text(std::string_view cp932) { return Target{0, std::string(cp932)}; }
    };

    ScriptedDriver();
    ~ScriptedDriver();
    ScriptedDriver(const ScriptedDriver&) = delete;
    ScriptedDriver& operator=(const ScriptedDriver&) = delete;

    // Press and release the left button in the middle of the control.
    ScriptedDriver& Click(const Target& target);
    // Press on a slider's thumb, move to where `pos` is, release.
    ScriptedDriver& DragSlider(const Target& target, int pos);
    // Press and release a key (virtual-key code).
    ScriptedDriver& Key(int vk);
    // Click the tab of the page titled `titleCp932`.
    ScriptedDriver& SelectPage(std::string_view titleCp932);
    // Runs `look` on the top dialog (to read or check its state mid-run).
    ScriptedDriver& Do(std::function<void(Dialog&)> look);

    size_t StepsLeft() const { return steps_.size(); }
    const std::vector<std::string>& Errors() const { return errors_; }

    // The control `target` names in the dialog's panels, with the panel holding it.
    static Control* FindControl(Dialog& dialog, const Target& target, Panel** panel = nullptr);

private:
    bool RunStep(Dialog& top);

    std::deque<std::function<bool(Dialog&)>> steps_;
    std::vector<std::string> errors_;
};

}  // namespace plat::ui
