/*
 * Two modal dialogs built on the platform's Dialog class, one to save a picture and one to pick a
 * folder. CScreenSaveView keeps no settings of its own: a click or typed text goes to the
 * CScreenSaveDlg model, and Sync copies the model's text and enabled states back to the controls.
 * Its browse button runs a CFolderDialog, which walks folders through a CFolderChooser and paints
 * its two lists itself. RunScreenSaveDialog ties it together and returns what OK did. Models hold
 * paths in file-system form or CP932, so names are converted just before they are shown.
 */
#include "dialogs/ScreenSaveView.h"

#include <algorithm>

#include "platform/Clock.h"
#include "platform/Sjis.h"
#include "platform/TextCodec.h"
#include "platform/TextInput.h"
#include "res/DialogText.h"

using plat::RECT;
using plat::ui::Control;
using plat::ui::kAutoCheck;
using plat::ui::kDefault;
using plat::ui::kGroup;
using plat::ui::Kind;
using plat::ui::kTabStop;

namespace {

// Longest gap between two presses on the same list row that still counts as a double click.
constexpr uint32_t kDoubleClickMs = 500;

// A missing or hidden control counts as not hit, so callers may pass the result of Find unchecked.
bool Inside(const plat::ui::Panel& panel, const Control* c, const plat::MSG& msg) {
    if (c == nullptr || !c->IsVisible()) return false;
    const plat::POINT pt = plat::PointFromLParam(msg.lParam);
    return panel.ScreenRect(*c).Contains(pt.x, pt.y);
}

}  // namespace

// ---- the folder chooser ------------------------------------------------------

CFolderDialog::CFolderDialog(const std::string& startPath, const std::string& gameFolder)
    : Dialog(plat::Sjis(res::dialog::kFolderCaption)), model_(startPath, gameFolder) {}

CFolderDialog::~CFolderDialog() = default;

// Positions are given in dialog units and mapped, while kRowHeight is used directly on the mapped
// rectangles. The controls have to exist before the focus is set and Sync runs, since both look
// them up by id.
void CFolderDialog::OnInitDialog() {
    const RECT client = MapDialogRect(RECT{0, 0, 200, 160});
    CenterClient(plat::SIZE{client.right, client.bottom});
    Add(Kind::kStatic, -1, plat::Sjis(res::dialog::kFolderLabel), MapDialogRect(RECT{6, 6, 120, 16}));
    Add(Kind::kStatic, kIdCurrent, "", MapDialogRect(RECT{6, 18, 194, 28}));
    Add(Kind::kOwnerDraw, kIdList, "", MapDialogRect(RECT{6, 30, 130, 150}), kTabStop);
    Add(Kind::kStatic, -1, plat::Sjis(res::dialog::kPlacesLabel), MapDialogRect(RECT{136, 30, 194, 40}));
    Add(Kind::kOwnerDraw, kIdPlaces, "", MapDialogRect(RECT{136, 42, 194, 100}), kTabStop);
    Add(Kind::kPushButton, plat::IDOK, plat::Sjis(res::dialog::kOk), MapDialogRect(RECT{140, 112, 190, 126}),
        kTabStop | kDefault);
    Add(Kind::kPushButton, plat::IDCANCEL, plat::Sjis(res::dialog::kCancel),
        MapDialogRect(RECT{140, 132, 190, 146}), kTabStop);
    // The two owner-drawn lists get their content from Draw. The callback holds `this`, so the
    // overlay is kept as a member and goes away with the dialog.
    overlay_ = std::make_unique<plat::ui::DialogOverlay>(*this, [this](plat::ui::Painter& p) { Draw(p); });
    SetFocus(Find(kIdList));
    Sync();
}

// Brings the path text, the selection and the scroll position in line with the model; call it
// after each change to any of them. An empty folder leaves selected_ at 0, which is then no valid
// row, so users of selected_ must check it against the entries.
void CFolderDialog::Sync() {
    if (Control* current = Find(kIdCurrent)) current->SetText(plat::Utf8ToCp932(model_.Current()));
    const int rows = int(model_.Entries().size());
    selected_ = std::clamp(selected_, 0, std::max(0, rows - 1));
    const Control* list = Find(kIdList);
    // Whole rows that fit inside the 2-pixel frame at top and bottom: a list 196 high shows (196 -
    // 4) / 16 = 12.
    const int visible = list ? std::max(1, (list->Rect().Height() - 4) / kRowHeight) : 1;
    // Scrolls only as far as needed to keep the selection in view. With 12 visible rows and row 15
    // selected, firstShown_ must lie between 4 and 15. As visible is at least 1, the lower bound
    // cannot pass the upper one, which std::clamp requires.
    firstShown_ = std::clamp(firstShown_, std::max(0, selected_ - visible + 1), selected_);
}

void CFolderDialog::OpenSelected() {
    const auto& entries = model_.Entries();
    if (selected_ < 0 || selected_ >= int(entries.size())) return;
    // Selection and scrolling start over only when the folder really changed; after a failed Open
    // the player stays on the same row.
    if (model_.Open(entries[size_t(selected_)])) selected_ = firstShown_ = 0;
    Sync();
}

void CFolderDialog::Draw(plat::ui::Painter& p) {
    const auto drawList = [&](const Control* c, const std::vector<std::string>& rows, int selected,
                              int first) {
        if (!c) return;
        const RECT r = ScreenRect(*c);
        p.Fill(r, plat::ui::kWhiteRgb);
        p.Sunken(r);
        const RECT inner{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
        // The last row may be cut off by the frame. It is still drawn, clipped to what is left,
        // although Sync does not count it as visible; selecting it therefore scrolls the list.
        for (int i = first, y = inner.top; i < int(rows.size()) && y < inner.bottom; ++i, y += kRowHeight) {
            const RECT row{inner.left, y, inner.right, std::min<int>(y + kRowHeight, inner.bottom)};
            const bool on = i == selected;
            // The selected row is drawn in the highlight colour only while its list has the focus,
            // otherwise in the shadow colour.
            if (on) p.Fill(row, c == GetFocus() ? plat::ui::kHighlightRgb : plat::ui::kShadowRgb);
            p.Text(row.left + 3, y + 1, rows[size_t(i)], on ? plat::ui::kWhiteRgb : plat::ui::kBlackRgb, row);
        }
    };
    std::vector<std::string> entries;
    for (const std::string& e : model_.Entries()) entries.push_back(plat::Utf8ToCp932(e));
    drawList(Find(kIdList), entries, selected_, firstShown_);
    std::vector<std::string> places;
    // Stays -1, with no row marked, when the current folder is none of the places.
    int placeOn = -1;
    for (size_t i = 0; i < model_.Places().size(); ++i) {
        places.push_back(plat::Utf8ToCp932(model_.Places()[i].label));
        if (model_.Places()[i].path == model_.Current()) placeOn = int(i);
    }
    drawList(Find(kIdPlaces), places, placeOn, 0);
}

void CFolderDialog::OnClicked(Control& control) {
    if (control.Id() == plat::IDOK) {
        EndDialog(plat::IDOK);
        return;
    }
    Dialog::OnClicked(control);
}

// Returns true for input that is used up here; false leaves the message to the dialog's usual
// handling.
bool CFolderDialog::OnInput(const plat::MSG& msg) {
    Control* list = Find(kIdList);
    Control* places = Find(kIdPlaces);
    if (msg.message == plat::WM_LBUTTONDOWN) {
        const plat::POINT pt = plat::PointFromLParam(msg.lParam);
        if (Inside(*this, list, msg)) {
            // Undoes the layout of Draw: a press 40 pixels below the list's top with firstShown_ 5
            // gives 5 + (40 - 2) / 16 = row 7.
            const int row = firstShown_ + (pt.y - ScreenRect(*list).top - 2) / kRowHeight;
            // A press on the blank area below the entries is swallowed without touching selection
            // or focus.
            if (row < 0 || row >= int(model_.Entries().size())) return true;
            const uint32_t now = plat::NowMs();
            // The unsigned subtraction gives the right gap even when the millisecond counter has
            // wrapped between the presses.
            const bool twice = row == lastRow_ && int32_t(now - lastPress_) <= int32_t(kDoubleClickMs);
            // Forgetting the row after a double click makes a third quick press start a new pair
            // instead of opening a folder again.
            lastRow_ = twice ? -1 : row;
            lastPress_ = now;
            SetFocus(list);
            selected_ = row;
            if (twice) OpenSelected();
            Sync();
            return true;
        }
        if (Inside(*this, places, msg)) {
            // The places list does not scroll, so no first row is added. One press is enough to go
            // there, and the focus moves even if GoTo refuses.
            const int row = (pt.y - ScreenRect(*places).top - 2) / kRowHeight;
            if (row >= 0 && row < int(model_.Places().size()) &&
                model_.GoTo(model_.Places()[size_t(row)].path))
                selected_ = firstShown_ = 0;
            SetFocus(places);
            Sync();
            return true;
        }
        return false;
    }
    if (msg.message == plat::WM_KEYDOWN && GetFocus() == list) {
        const int rows = int(model_.Entries().size());
        switch (int(msg.wParam)) {
            case plat::VK_UP: selected_ = std::max(0, selected_ - 1); break;
            case plat::VK_DOWN: selected_ = std::min(std::max(0, rows - 1), selected_ + 1); break;
            case plat::VK_HOME: selected_ = 0; break;
            case plat::VK_END: selected_ = std::max(0, rows - 1); break;
            case plat::VK_RETURN: OpenSelected(); return true;
            default: return false;
        }
        Sync();
        return true;
    }
    // The release of Return is taken too, so that neither half of the key press that opened a
    // subfolder goes on to a dialog whose default button is OK.
    if (msg.message == plat::WM_KEYUP && GetFocus() == list && int(msg.wParam) == plat::VK_RETURN)
        return true;
    return false;
}

int CFolderDialog::BrowseFolder(std::string& path, plat::Window* owner) {
    const int result = DoModal(owner);
    // The result is the folder the player is in, not the highlighted subfolder, which has to be
    // opened first. After Cancel `path` keeps its old value.
    if (result == plat::IDOK) path = model_.Current();
    return result;
}

// ---- the screen-save dialog --------------------------------------------------

CScreenSaveView::CScreenSaveView(CScreenSaveDlg& model)
    : Dialog(plat::Sjis(res::dialog::kScreenSaveCaption)), model_(model) {}

// The dialog can close while the edit field still has the focus, in which case FollowFocus never
// saw it leave and text input would stay on.
CScreenSaveView::~CScreenSaveView() {
    if (editFocused_) plat::StopTextInput();
}

void CScreenSaveView::OnInitDialog() {
    using plat::Sjis;
    const RECT client = MapDialogRect(RECT{0, 0, 187, 159});
    CenterClient(plat::SIZE{client.right, client.bottom});
    Add(Kind::kGroupBox, 1075, Sjis(res::dialog::kSaveMethod), MapDialogRect(RECT{7, 4, 180, 96}));
    Add(Kind::kRadio, CScreenSaveDlg::kIdWallpaper, Sjis(res::dialog::kAsWallpaper),
        MapDialogRect(RECT{14, 16, 130, 27}), kAutoCheck | kGroup | kTabStop);
    Add(Kind::kRadio, CScreenSaveDlg::kIdGameFolder, Sjis(res::dialog::kInGameFolder),
        MapDialogRect(RECT{14, 30, 130, 41}), kAutoCheck);
    Add(Kind::kRadio, CScreenSaveDlg::kIdCustom, Sjis(res::dialog::kChooseFolder),
        MapDialogRect(RECT{14, 44, 130, 55}), kAutoCheck);
    Add(Kind::kEdit, CScreenSaveDlg::kIdPath, "", MapDialogRect(RECT{14, 60, 173, 73}), kTabStop | kGroup);
    Add(Kind::kPushButton, CScreenSaveDlg::kIdBrowse, Sjis(res::dialog::kBrowse),
        MapDialogRect(RECT{123, 77, 173, 91}), kTabStop);
    Add(Kind::kGroupBox, 1074, "", MapDialogRect(RECT{7, 100, 180, 125}));
    Add(Kind::kRadio, CScreenSaveDlg::kIdLowerLeft, Sjis(res::dialog::kLowerLeft),
        MapDialogRect(RECT{14, 109, 70, 120}), kAutoCheck | kGroup | kTabStop);
    Add(Kind::kRadio, CScreenSaveDlg::kIdLowerRight, Sjis(res::dialog::kLowerRight),
        MapDialogRect(RECT{80, 109, 136, 120}), kAutoCheck);
    Add(Kind::kPushButton, plat::IDOK, Sjis(res::dialog::kOk), MapDialogRect(RECT{40, 135, 90, 150}),
        kTabStop | kDefault | kGroup);
    Add(Kind::kPushButton, plat::IDCANCEL, Sjis(res::dialog::kCancel),
        MapDialogRect(RECT{100, 135, 150, 150}), kTabStop);
    // The model has to be set up before Sync reads its text. The two buttons checked next match
    // the starting values of destination_ and corner_ in the model; change them together.
    model_.OnInitDialog();
    CheckRadioButton(CScreenSaveDlg::kIdWallpaper, CScreenSaveDlg::kIdCustom, CScreenSaveDlg::kIdGameFolder);
    CheckRadioButton(CScreenSaveDlg::kIdLowerLeft, CScreenSaveDlg::kIdLowerRight,
                     CScreenSaveDlg::kIdLowerLeft);
    overlay_ = std::make_unique<plat::ui::DialogOverlay>(*this, [this](plat::ui::Painter& p) {
        if (Control* e = Edit()) edit_.Draw(p, ScreenRect(*e), GetFocus() == e, true);
    });
    Sync();
    SetFocus(Find(plat::IDOK));
}

// Replacing the field's text loses nothing typed, because OnInput hands each edit to the model at
// once.
void CScreenSaveView::Sync() {
    edit_.SetText(model_.EditText());
    edit_.SetReadOnly(model_.IsEditReadOnly());
    if (Control* browse = Find(CScreenSaveDlg::kIdBrowse)) browse->Enable(model_.IsBrowseEnabled());
}

// Compares the focus with the last known state and acts only on a change, so it can be called at
// any time. Gaining the focus starts text input if the field is editable; losing it stops text
// input and lets the model remember the text.
void CScreenSaveView::FollowFocus() {
    // Without the null check, no focus and no edit control would compare as equal.
    const bool focused = GetFocus() == Edit() && Edit() != nullptr;
    if (focused == editFocused_) return;
    editFocused_ = focused;
    if (focused) {
        if (!edit_.IsReadOnly()) plat::StartTextInput(ScreenRect(*Edit()));
    } else {
        plat::StopTextInput();
        model_.OnEditKillFocus();
    }
}

void CScreenSaveView::OnClicked(Control& control) {
    switch (control.Id()) {
        case CScreenSaveDlg::kIdWallpaper: model_.OnWallpaperRadio(); break;
        case CScreenSaveDlg::kIdGameFolder: model_.OnGameFolderRadio(); break;
        case CScreenSaveDlg::kIdCustom: model_.OnCustomFolderRadio(); break;
        case CScreenSaveDlg::kIdLowerLeft: model_.OnLowerLeft(); break;
        case CScreenSaveDlg::kIdLowerRight: model_.OnLowerRight(); break;
        case CScreenSaveDlg::kIdBrowse: {
            // The click may have taken the focus from the edit field with no message seen since,
            // so the typed text is remembered before the chooser opens.
            FollowFocus();
            std::string folder = model_.BrowseStart();
            CFolderDialog chooser(folder, gameFolder_);
            if (chooser.BrowseFolder(folder, nullptr) == plat::IDOK) model_.OnBrowseChosen(folder);
            break;
        }
        case plat::IDOK:
            // OK can come while the field still has the focus, with no loss of focus to report;
            // the model is told by hand before it saves.
            if (editFocused_) model_.OnEditKillFocus();
            outcome_ = model_.OnOK();
            // The dialog closes whatever OnOK reports; the caller reads the result from outcome_.
            EndDialog(plat::IDOK);
            return;
        default: Dialog::OnClicked(control); return;
    }
    Sync();
}

bool CScreenSaveView::OnInput(const plat::MSG& msg) {
    FollowFocus();
    Control* e = Edit();
    if (msg.message == plat::WM_LBUTTONDOWN && Inside(*this, e, msg)) {
        SetFocus(e);
        // Called again because SetFocus has just changed the state checked above; text input then
        // starts with this press and not with the next message.
        FollowFocus();
        return true;
    }
    if (!editFocused_ || e == nullptr) return false;
    const bool taken = edit_.Handle(msg);
    if (taken) model_.SetEditText(edit_.Text());
    return taken;
}

// The game folder must be set before DoModal, as the browse button passes it to the chooser. After
// Cancel the outcome keeps its defaults, all false.
CScreenSaveDlg::Outcome RunScreenSaveDialog(CScreenSaveDlg& model, const std::string& gameFolder,
                                            plat::Window* owner) {
    CScreenSaveView view(model);
    view.SetGameFolder(gameFolder);
    view.DoModal(owner);
    return view.GetOutcome();
}
