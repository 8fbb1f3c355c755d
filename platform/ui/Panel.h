// A panel: the controls of one client area (a dialog's own, or a property page's),
// in creation order, which is also the order of the focus walk. The panel hears of
// the player's actions on its controls through OnClicked and OnScroll, as a dialog
// hears BN_CLICKED and WM_HSCROLL; both come after the control's own state changed
// (an auto check box is already ticked, a slider already moved).
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/Types.h"
#include "platform/ui/Control.h"
#include "platform/ui/DialogUnits.h"

namespace plat::ui {

class Dialog;

class Panel {
public:
    Panel() = default;
    virtual ~Panel();
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    // Adds a control (owned by the panel; the reference stays valid until Clear).
    // `rect` is in pixels relative to the client area; MapDialogRect converts a
    // layout given in dialog units.
    Control& Add(Kind kind, int id, std::string_view textCp932, const RECT& rect, uint32_t style = 0);
    // Removes every control.
    void Clear();

    // The first control with this id (ids need not be unique; labels have 0 or -1).
    Control* Find(int id);
    const Control* Find(int id) const;
    // The first control whose text is `textCp932`.
    Control* FindByText(std::string_view textCp932);
    const std::vector<std::unique_ptr<Control>>& Controls() const { return controls_; }

    // Checks `id` and unchecks the other radio buttons with ids first..last.
    void CheckRadioButton(int firstId, int lastId, int id);
    // The checked radio button among first..last, or 0.
    int GetCheckedRadioButton(int firstId, int lastId) const;

    const DialogUnits& Units() const { return units_; }
    RECT MapDialogRect(const RECT& du) const { return units_.Map(du); }

    // Where the client area is on the screen (set by the dialog that shows it).
    POINT Origin() const { return origin_; }
    void SetOrigin(POINT origin) { origin_ = origin; }
    RECT ScreenRect(const Control& c) const;

    bool IsPanelVisible() const { return panelVisible_; }
    void ShowPanel(bool visible) { panelVisible_ = visible; }

    // The dialog the panel is shown in (null while it is not shown).
    Dialog* OwnerDialog() const { return owner_; }
    void SetOwnerDialog(Dialog* dialog) { owner_ = dialog; }

    // The player clicked a push button, check box or radio button (or pressed it
    // with the keyboard).
    virtual void OnClicked(Control& control) {}
    // The player moved a slider.
    virtual void OnScroll(Control& slider) {}

private:
    std::vector<std::unique_ptr<Control>> controls_;
    DialogUnits units_;
    POINT origin_;
    bool panelVisible_ = true;
    Dialog* owner_ = nullptr;
};

}  // namespace plat::ui
