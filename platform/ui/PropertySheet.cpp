/*
 * Runs several pages inside one modal dialog. OnInitDialog lays out the frame, buttons and tabs
 * around the largest page, then ShowPage has a page make its controls the first time it is shown;
 * DoModal clears them once the loop has ended. Tab clicks, page keys and a failed apply all go
 * through SetActivePage, where the shown page may refuse to leave. Sheet and pages point at each
 * other, so whichever dies first unlinks itself from the other.
 */
#include "platform/ui/PropertySheet.h"

#include <algorithm>

#include "platform/Sjis.h"
#include "res/PlatformText.h"

namespace plat::ui {
namespace {

constexpr int kMargin = 7;  // around the tabs, the page frame and the buttons
constexpr int kTabHeight = 20;
constexpr int kPageInset = 4;  // from the page frame to the page's client area
constexpr int kButtonGap = 6;
const RECT kButtonDu{0, 0, 50, 14};

}  // namespace

PropertyPage::PropertyPage(std::string_view titleCp932, SIZE templateDu)
    : title_(titleCp932), template_(templateDu) {}

PropertyPage::~PropertyPage() {
    if (sheet_) sheet_->RemovePage(this);
}

void PropertyPage::SetModified(bool modified) {
    modified_ = modified;
    if (sheet_) sheet_->UpdateApply();
}

PropertySheet::PropertySheet(std::string_view captionCp932) : Dialog(captionCp932) {
    SetCancelResult(IDCANCEL);
}

// Pages may outlive the sheet; with sheet_ cleared, their destructors and SetModified no longer
// reach into it.
PropertySheet::~PropertySheet() {
    for (PropertyPage* p : pages_) {
        p->sheet_ = nullptr;
        p->SetOwnerDialog(nullptr);
    }
}

void PropertySheet::AddPage(PropertyPage* page) {
    if (!page || std::find(pages_.begin(), pages_.end(), page) != pages_.end()) return;
    page->sheet_ = this;
    pages_.push_back(page);
}

void PropertySheet::RemovePage(PropertyPage* page) {
    auto it = std::find(pages_.begin(), pages_.end(), page);
    if (it == pages_.end()) return;
    const int index = int(it - pages_.begin());
    page->sheet_ = nullptr;
    page->SetOwnerDialog(nullptr);
    pages_.erase(it);
    // Keeps the same page active when an earlier one goes: with index 2 of 0..2 active, removing
    // page 0 makes it 1. Removing the last page while it is active falls back to the one before.
    if (index < active_ || active_ >= int(pages_.size())) active_ = std::max(0, active_ - 1);
}

PropertyPage* PropertySheet::GetPage(int index) const {
    return index >= 0 && index < int(pages_.size()) ? pages_[size_t(index)] : nullptr;
}

// The page comes before the sheet, so the focus walk meets its controls ahead of the buttons. A
// page that has not been created yet is left out.
std::vector<Panel*> PropertySheet::Panels() {
    std::vector<Panel*> panels;
    if (PropertyPage* page = GetActivePage(); page && page->IsCreated()) panels.push_back(page);
    panels.push_back(this);
    return panels;
}

void PropertySheet::OnInitDialog() {
    // The page area fits the largest page.
    SIZE page{};
    for (PropertyPage* p : pages_) {
        const RECT r = p->MapDialogRect(RECT{0, 0, p->TemplateSize().cx, p->TemplateSize().cy});
        page.cx = std::max(page.cx, r.right);
        page.cy = std::max(page.cy, r.bottom);
    }
    const RECT button = MapDialogRect(kButtonDu);
    const int frameTop = kMargin + kTabHeight;
    const int frameBottom = frameTop + page.cy + 2 * kPageInset;
    // A 50 x 14 unit button is 75 x 21 pixels, so three of them with gaps and margins need 225 +
    // 12 + 14 = 251. A page 200 units (300 pixels) wide needs 300 + 8 + 14 = 322 and decides the
    // width.
    const int width = std::max<int>(page.cx + 2 * kPageInset + 2 * kMargin,
                                    3 * button.right + 2 * kButtonGap + 2 * kMargin);
    const int height = frameBottom + kMargin + button.bottom + kMargin;
    // Has to come before the page origins are set below: they are offsets from the client origin,
    // which this call moves.
    CenterClient(SIZE{width, height});
    pageOffset_ = POINT{kMargin + kPageInset, frameTop + kPageInset};

    Clear();
    Add(Kind::kGroupBox, kFrameId, "", RECT{kMargin, frameTop, width - kMargin, frameBottom}, kRaisedFrame);
    const int by = frameBottom + kMargin;
    int bx = width - kMargin - 3 * button.right - 2 * kButtonGap;
    Add(Kind::kPushButton, IDOK, Sjis(res::kButtonOk), RECT{bx, by, bx + button.right, by + button.bottom},
        kTabStop | kGroup | kDefault);
    bx += button.right + kButtonGap;
    Add(Kind::kPushButton, IDCANCEL, Sjis(res::kButtonCancel),
        RECT{bx, by, bx + button.right, by + button.bottom}, kTabStop);
    bx += button.right + kButtonGap;
    apply_ = &Add(Kind::kPushButton, kApplyId, Sjis(res::kButtonApply),
                  RECT{bx, by, bx + button.right, by + button.bottom}, kTabStop);
    tabs_ = &Add(Kind::kTabs, kTabsId, "", RECT{kMargin + 2, kMargin, width - kMargin, frameTop + 1},
                 kTabStop | kGroup);
    std::vector<std::string> titles;
    for (PropertyPage* p : pages_) titles.push_back(p->Title());
    tabs_->SetItems(titles);

    // The flags are reset before ShowPage, so a page that calls SetModified from its OnInitDialog
    // keeps its mark.
    for (PropertyPage* p : pages_) {
        p->created_ = false;
        p->modified_ = false;
        p->SetOwnerDialog(this);
        p->ShowPanel(false);
        p->SetOrigin(POINT{Origin().x + pageOffset_.x, Origin().y + pageOffset_.y});
    }
    active_ = std::clamp(active_, 0, std::max(0, int(pages_.size()) - 1));
    ShowPage(active_);
    UpdateApply();
    SetFocus(nullptr);
    MoveFocus(1);
}

int PropertySheet::DoModal(Window* owner) {
    const int result = Dialog::DoModal(owner);
    for (PropertyPage* p : pages_) {
        if (!p->created_) continue;
        // OnDestroy runs before Clear, so the page can still read its controls there.
        p->OnDestroy();
        p->created_ = false;
        p->Clear();
    }
    return result;
}

void PropertySheet::ShowPage(int index) {
    if (PropertyPage* old = GetActivePage()) old->ShowPanel(false);
    active_ = index;
    PropertyPage* page = GetActivePage();
    if (!page) return;
    if (tabs_) tabs_->SetPos(index);
    page->ShowPanel(true);
    if (!page->created_) {
        // Set first, so that Panels already lists the page while its OnInitDialog runs.
        page->created_ = true;
        page->OnInitDialog();
    }
    page->OnSetActive();
}

bool PropertySheet::SetActivePage(int index) {
    if (index < 0 || index >= int(pages_.size())) return false;
    if (!IsInitialised()) {
        active_ = index;
        return true;
    }
    if (index == active_) return true;
    if (PropertyPage* old = GetActivePage(); old && !old->OnKillActive()) return false;
    const bool focusInPage = GetFocus() && PanelOf(GetFocus()) != this;
    // The focus leaves the old page before it is hidden; otherwise it would stay on a control that
    // is no longer shown.
    if (focusInPage) SetFocus(tabs_);
    ShowPage(index);
    return true;
}

void PropertySheet::UpdateApply() {
    if (!apply_) return;
    const bool any = std::any_of(pages_.begin(), pages_.end(), [](PropertyPage* p) { return p->modified_; });
    apply_->Enable(any);
    // The focus must not stay on a greyed button, so it passes to OK.
    if (!any && GetFocus() == apply_) SetFocus(Find(IDOK));
}

bool PropertySheet::ApplyPages() {
    if (PropertyPage* page = GetActivePage(); page && !page->OnKillActive()) return false;
    for (int i = 0; i < int(pages_.size()); ++i) {
        PropertyPage* p = pages_[size_t(i)];
        if (!p->created_) continue;  // never shown: it writes nothing
        if (!p->OnApply()) {
            // Pages before this one have already applied, but no modified mark is cleared on this
            // path. If the failing page is already the shown one, the call changes nothing.
            SetActivePage(i);
            return false;
        }
    }
    for (PropertyPage* p : pages_) p->modified_ = false;
    UpdateApply();
    return true;
}

void PropertySheet::PressOK() {
    if (ApplyPages()) EndDialog(IDOK);
}

void PropertySheet::PressApply() { ApplyPages(); }

void PropertySheet::PressCancel() {
    for (PropertyPage* p : pages_)
        if (p->created_) p->OnCancel();
    EndDialog(IDCANCEL);
}

// Replaces the dialog's default, under which OK would end the run without asking the pages. Other
// ids do nothing here.
void PropertySheet::OnClicked(Control& control) {
    switch (control.Id()) {
        case IDOK: PressOK(); break;
        case IDCANCEL: PressCancel(); break;
        case kApplyId: PressApply(); break;
        default: break;
    }
}

void PropertySheet::OnSelectTab(Control&, int item) { SetActivePage(item); }

void PropertySheet::OnNextPage(int step) {
    const int n = int(pages_.size());
    if (n < 2) return;
    // % takes the sign of its left side, so n is added to get a valid index: from page 0 of 3,
    // step -1 gives (-1 + 3) % 3 = 2.
    SetActivePage(((active_ + step) % n + n) % n);
}

}  // namespace plat::ui
