// The settings sheet's five pages for the script's option pages, drawn with the
// dialog toolkit: CMyPropertyPage4 shows page description 0, CMyPropertyPage5
// description 1, and so on. Each is a COptionPage (dialogs/OptionPage.h) whose
// controls become toolkit controls with the same ids, placed by mapping their
// dialog units; the player's clicks and slider moves go to the page's state, and
// OK or Apply write the variables and the option value table.
//
// CScriptOptionPages makes the five for one run of the sheet and adds to it those
// whose description the script has defined.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "dialogs/OptionPage.h"
#include "dialogs/SetPage.h"
#include "platform/ui/PropertySheet.h"

class CMyPropertyPage : public plat::ui::PropertyPage {
public:
    // `page` may be null (the sheet then leaves the page out); `vars` and
    // `optionValues` (the system block's 720 entries) outlive the page.
    CMyPropertyPage(int description, const CSetPage* page, COptionVarHost& vars,
                    std::span<int32_t> optionValues);

    const COptionPage& State() const { return state_; }

    void OnInitDialog() override;
    void OnOK() override;
    void OnClicked(plat::ui::Control& control) override;
    void OnScroll(plat::ui::Control& slider) override;

private:
    // The toolkit's controls take the page state's checks, positions and enabled
    // states (a click may switch another control, a slider by its check box).
    void Sync();

    COptionPage state_;
    COptionVarHost& vars_;
    std::span<int32_t> optionValues_;
};

// The five classes differ only in the description they show.
class CMyPropertyPage4 : public CMyPropertyPage {
public:
    CMyPropertyPage4(const CSetPage* page, COptionVarHost& vars, std::span<int32_t> values)
        : CMyPropertyPage(0, page, vars, values) {}
};
class CMyPropertyPage5 : public CMyPropertyPage {
public:
    CMyPropertyPage5(const CSetPage* page, COptionVarHost& vars, std::span<int32_t> values)
        : CMyPropertyPage(1, page, vars, values) {}
};
class CMyPropertyPage6 : public CMyPropertyPage {
public:
    CMyPropertyPage6(const CSetPage* page, COptionVarHost& vars, std::span<int32_t> values)
        : CMyPropertyPage(2, page, vars, values) {}
};
class CMyPropertyPage7 : public CMyPropertyPage {
public:
    CMyPropertyPage7(const CSetPage* page, COptionVarHost& vars, std::span<int32_t> values)
        : CMyPropertyPage(3, page, vars, values) {}
};
class CMyPropertyPage8 : public CMyPropertyPage {
public:
    CMyPropertyPage8(const CSetPage* page, COptionVarHost& vars, std::span<int32_t> values)
        : CMyPropertyPage(4, page, vars, values) {}
};

class CScriptOptionPages {
public:
    CScriptOptionPages(const DialogPages& pages, COptionVarHost& vars, std::span<int32_t> optionValues);

    // Adds, in order, the pages whose description exists.
    void AddTo(plat::ui::PropertySheet& sheet);
    CMyPropertyPage& Page(int description) { return *pages_[size_t(description)]; }

private:
    std::array<std::unique_ptr<CMyPropertyPage>, optpage::kPages> pages_;
    std::array<bool, optpage::kPages> defined_{};
};
