// Property sheets: a dialog with a tab per page, the active page's controls below
// the tabs, and the buttons OK, キャンセル and 適用 (Apply).
//
// What a page hears, and when:
// - OnInitDialog the first time it is shown (it makes its controls then); a page
//   never shown during the run has no controls and hears nothing else either.
// - OnSetActive each time it becomes the shown page; OnKillActive before another
//   page is shown and before OK or Apply act (false keeps it, and nothing happens).
// - OK: OnApply (by default OnOK) for every page that was shown, in page order, then
//   the sheet ends with IDOK. Apply: the same without ending, and the pages are
//   unmodified again. A page whose OnApply answers false stops both and is shown.
// - Cancel, Esc, closing and a quit: OnCancel for every page that was shown, then
//   the sheet ends with IDCANCEL.
// - OnDestroy, once the run is over, for every page that was shown.
// - SetModified(true) makes Apply available; Apply is greyed while no page is
//   modified.
// Pages are not owned by the sheet; they must outlive its run. A sheet runs once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Types.h"
#include "platform/ui/Dialog.h"

namespace plat::ui {

class PropertySheet;

class PropertyPage : public Panel {
public:
    // `templateDu`: the page's size in dialog units.
    PropertyPage(std::string_view titleCp932, SIZE templateDu);
    ~PropertyPage() override;

    const std::string& Title() const { return title_; }
    void SetTitle(std::string_view titleCp932) { title_.assign(titleCp932); }
    SIZE TemplateSize() const { return template_; }

    virtual void OnInitDialog() {}
    virtual void OnSetActive() {}
    virtual bool OnKillActive() { return true; }
    virtual bool OnApply() {
        OnOK();
        return true;
    }
    virtual void OnOK() {}
    virtual void OnCancel() {}
    // After the run, for a page that was shown (its controls go away).
    virtual void OnDestroy() {}

    void SetModified(bool modified);
    bool IsModified() const { return modified_; }
    // Made its controls during this run of the sheet.
    bool IsCreated() const { return created_; }
    PropertySheet* Sheet() const { return sheet_; }

private:
    friend class PropertySheet;
    std::string title_;
    SIZE template_;
    PropertySheet* sheet_ = nullptr;
    bool created_ = false;
    bool modified_ = false;
};

class PropertySheet : public Dialog {
public:
    static constexpr int kApplyId = 0x3021;
    static constexpr int kTabsId = 0x3020;
    static constexpr int kFrameId = -2;

    explicit PropertySheet(std::string_view captionCp932);
    ~PropertySheet() override;

    // In tab order; not owned.
    void AddPage(PropertyPage* page);
    void RemovePage(PropertyPage* page);
    int GetPageCount() const { return int(pages_.size()); }
    PropertyPage* GetPage(int index) const;
    // Before the run: the page shown first. During it: shows that page (when the
    // shown one lets go). False when it could not.
    bool SetActivePage(int index);
    int GetActiveIndex() const { return active_; }
    PropertyPage* GetActivePage() const { return GetPage(active_); }

    // The buttons, as the player presses them.
    void PressOK();
    void PressApply();
    void PressCancel();

    // Keeps Apply's state in step with the pages (SetModified calls it).
    void UpdateApply();

    int DoModal(Window* owner) override;
    void OnInitDialog() override;
    void OnCancel() override { PressCancel(); }
    void OnClicked(Control& control) override;
    void OnSelectTab(Control& tabs, int item) override;
    void OnNextPage(int step) override;
    std::vector<Panel*> Panels() override;

private:
    bool ApplyPages();
    void ShowPage(int index);

    std::vector<PropertyPage*> pages_;
    int active_ = 0;
    Control* tabs_ = nullptr;
    Control* apply_ = nullptr;
    POINT pageOffset_;
};

}  // namespace plat::ui
