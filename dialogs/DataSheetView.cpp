/*
 * Shows the sheet model in controls and turns the player's clicks into calls on it. Each page view
 * pairs one model page with its radios and frames: a handler changes the model first, then Sync
 * copies the selection, the enabled radios and the info line back. The preview is painted apart
 * from them, by an overlay that asks for the shown page at each draw. Page views stand in the
 * order of the model's Pages(), so one tab index serves both sides, and OnSetActive hands it to
 * the model so that OK and Apply act on the shown page.
 */
#include "dialogs/DataSheetView.h"

#include "platform/Clock.h"
#include "platform/Sjis.h"
#include "platform/ui/Custom.h"
#include "res/DialogText.h"
#include "res/SaveStrings.h"

using plat::RECT;
using plat::ui::Control;
using plat::ui::Kind;

namespace {

constexpr plat::SIZE kTemplate{240, 183};
constexpr uint32_t kDoubleClickMs = 500;

}  // namespace

// ---- a page ------------------------------------------------------------------

CDataSheetPageView::CDataSheetPageView(CDataSheetView& sheet, CPPSaveLoadImg& model, int sheetIndex)
    // The tab strip has no scrolling: the tab texts without their padding, so that
    // the six tabs of a group fit the sheet.
    : PropertyPage(model.GetMode() == CPPSaveLoadImg::kLoad ? "Load" : "Save", kTemplate),
      sheet_(sheet),
      model_(model),
      sheetIndex_(sheetIndex) {}

// The controls have to exist before the closing Sync, which looks them up by id. Each id is a base
// plus the radio index, which OnClicked subtracts again.
void CDataSheetPageView::OnInitDialog() {
    for (int i = 0; i < CPPSaveLoadImg::kSlotsPerPage; ++i)
        Add(Kind::kGroupBox, kIdFirstFrame + i, "", MapDialogRect(RECT{4, 5 + 15 * i, 61, 21 + 15 * i}));
    for (int i = 0; i < CPPSaveLoadImg::kSlotsPerPage; ++i)
        Add(Kind::kRadio, kIdFirstRadio + i, model_.RadioLabel(i),
            MapDialogRect(RECT{7, 8 + 15 * i, 60, 18 + 15 * i}),
            plat::ui::kAutoCheck | plat::ui::kTabStop | (i == 0 ? plat::ui::kGroup : 0u));
    const RECT frame = MapDialogRect(RECT{63, 5, 236, 156});
    Add(Kind::kGroupBox, kIdPreviewFrame, "", frame);
    // The preview fitted into its frame at 4:3 and centred there.
    RECT preview = MapDialogRect(RECT{69, 20, 229, 140});
    // The width leads at first: 240 pixels give a height of 180. If that reaches the frame's
    // height, the mapped height leads instead, so 150 gives a width of 200.
    int w = preview.Width(), h = w * 3 / 4;
    if (h >= frame.Height()) {
        h = preview.Height();
        w = h * 4 / 3;
        if (w >= frame.Width()) w = preview.Width();
    }
    const int left = frame.left + (frame.Width() - w) / 2, top = frame.top + (frame.Height() - h) / 2;
    Add(Kind::kOwnerDraw, kIdPreview, "", RECT{left, top, left + w, top + h});
    Add(Kind::kStatic, kIdInfo, "", MapDialogRect(RECT{0, 160, 240, 175}), plat::ui::kAlignCenter);
    model_.OnInitDialog();
    Sync();
}

void CDataSheetPageView::OnSetActive() {
    sheet_.Model().SetActivePage(sheetIndex_);
    model_.OnSetActive();
    if (!model_.IsModified()) SetModified(false);
    Sync();
}

bool CDataSheetPageView::OnKillActive() {
    model_.OnKillActive();
    SetModified(false);
    return true;
}

void CDataSheetPageView::OnClicked(Control& control) {
    const int i = control.Id() - kIdFirstRadio;
    if (i < 0 || i >= CPPSaveLoadImg::kSlotsPerPage) return;
    model_.OnSlotClicked(i, true);
    SetModified(true);
    Sync();
}

// Without a choice the selection is -1, which matches no index, so every radio is unchecked and
// every frame hidden.
void CDataSheetPageView::Sync() {
    const int selection = model_.GetSelection();
    for (int i = 0; i < CPPSaveLoadImg::kSlotsPerPage; ++i) {
        if (Control* radio = Find(kIdFirstRadio + i)) {
            radio->Enable(model_.IsRadioEnabled(i));
            radio->SetCheck(i == selection);
        }
        if (Control* frame = Find(kIdFirstFrame + i)) frame->Show(i == selection);
    }
    if (Control* info = Find(kIdInfo)) info->SetText(model_.InfoLine());
}

bool CDataSheetPageView::PreviewContains(plat::POINT pt) {
    const Control* preview = Find(kIdPreview);
    return preview && IsPanelVisible() && ScreenRect(*preview).Contains(pt.x, pt.y);
}

void CDataSheetPageView::DrawPreview(plat::ui::Painter& p) {
    const Control* preview = Find(kIdPreview);
    if (!preview || !IsPanelVisible()) return;
    const RECT r = ScreenRect(*preview);
    if (const uint8_t* pixels = model_.PreviewPixels()) {
        // The rows are packed without padding, 96 x 3 = 288 bytes each.
        p.Picture24(pixels, CDataSheetHost::kPreviewWidth, CDataSheetHost::kPreviewHeight,
                    CDataSheetHost::kPreviewWidth * 3, r);
        // The date and time right-aligned on the bottom line, 2 pixels in.
        const std::string caption = model_.PreviewCaption();
        const int w = p.TextWidth(caption);
        const int y = r.bottom - 2 - plat::ui::Painter::kFontPixels;
        // The black copy, one pixel right and down, goes first so that the white text lies over it
        // and stays readable on a bright picture.
        p.Text(r.right - 2 - w + 1, y + 1, caption, plat::ui::kBlackRgb, r);
        p.Text(r.right - 2 - w, y, caption, plat::ui::kWhiteRgb, r);
        return;
    }
    p.Fill(r, plat::ui::kFaceRgb);
    const std::string& none = plat::Sjis(res::kSaveDataMissing);
    const int w = p.TextWidth(none);
    p.Text(r.left + (r.Width() - w) / 2, r.top + (r.Height() - plat::ui::Painter::kFontPixels) / 2, none,
           plat::ui::kBlackRgb, r);
}

// ---- the sheet ---------------------------------------------------------------

CDataSheetView::CDataSheetView(CNVEPSData& model)
    : PropertySheet(plat::Sjis(res::dialog::kDataSheetCaption)), model_(model) {
    // The page list is taken once, so pages have to be removed from the model before the view is
    // built. pages_ owns the page views, and the sheet gets plain pointers.
    const auto pages = model_.Pages();
    for (size_t i = 0; i < pages.size(); ++i) {
        pages_.push_back(std::make_unique<CDataSheetPageView>(*this, *pages[i], int(i)));
        AddPage(pages_.back().get());
    }
    SetActivePage(model_.GetActiveIndex());
}

CDataSheetView::~CDataSheetView() = default;

CDataSheetPageView* CDataSheetView::ShownPage() {
    const int i = GetActiveIndex();
    return i >= 0 && i < int(pages_.size()) ? pages_[size_t(i)].get() : nullptr;
}

void CDataSheetView::OnInitDialog() {
    overlay_ = std::make_unique<plat::ui::DialogOverlay>(*this, [this](plat::ui::Painter& p) {
        if (CDataSheetPageView* page = ShownPage()) page->DrawPreview(p);
    });
    PropertySheet::OnInitDialog();
    const CNVEPSData::DefaultChoice choice = model_.ChooseDefault();
    if (choice.slot < 0 || choice.page >= int(pages_.size())) return;
    SetActivePage(choice.page);
    CDataSheetPageView* page = ShownPage();
    // Activating a load page clears its modified mark, so the click comes after the page is up.
    // Slot 23 is radio 3 here.
    page->Model().OnSlotClicked(choice.slot % CPPSaveLoadImg::kSlotsPerPage, true);
    page->SetModified(true);
    page->Sync();
    SetFocus(page->Find(CDataSheetPageView::kIdFirstRadio + choice.slot % CPPSaveLoadImg::kSlotsPerPage));
}

void CDataSheetView::Apply() {
    const int code = model_.OnApply();
    if (code >= 0) {
        EndDialog(code);
        return;
    }
    // Reached after a save as well as after a failure. Saving reads the slots again, so the
    // controls need a new Sync.
    for (auto& page : pages_) page->SetModified(false);
    if (CDataSheetPageView* page = ShownPage()) page->Sync();
}

void CDataSheetView::OnClicked(Control& control) {
    switch (control.Id()) {
        case plat::IDOK: {
            const int code = model_.OnOK();
            EndDialog(code);
            break;
        }
        case kApplyId: Apply(); break;
        default: PropertySheet::OnClicked(control); break;
    }
}

// Pairs two presses on the preview into a double-click. A press anywhere else breaks the pair and
// is left to others by answering false.
bool CDataSheetView::OnInput(const plat::MSG& msg) {
    if (msg.message != plat::WM_LBUTTONDOWN) return false;
    CDataSheetPageView* page = ShownPage();
    if (!page || !page->PreviewContains(plat::PointFromLParam(msg.lParam))) {
        pressedBefore_ = false;
        return false;
    }
    const uint32_t now = plat::NowMs();
    // The unsigned difference holds when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
    const bool doubleClick = pressedBefore_ && int32_t(now - lastPreviewPress_) <= int32_t(kDoubleClickMs);
    // A double-click uses up the pair: with presses at 0, 300 and 500 ms only the second applies.
    // This is stored before Apply, which may end the dialog.
    pressedBefore_ = !doubleClick;
    lastPreviewPress_ = now;
    if (doubleClick) Apply();
    return true;
}

int RunDataSheet(CNVEPSData& model, plat::Window* owner) {
    CDataSheetView view(model);
    return view.DoModal(owner);
}
