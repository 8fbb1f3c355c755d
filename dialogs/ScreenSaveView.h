// The screen-save dialog and its folder chooser on the screen. The screen-save
// dialog shows the three destinations, the path in an edit field (typed text and
// the input method's composition while it is editable), the browse button, the two
// corners and OK and Cancel; the folder chooser the current folder, its
// subfolders and the places.
#pragma once

#include <memory>

#include "dialogs/FolderChooser.h"
#include "dialogs/ScreenSaveDlg.h"
#include "platform/ui/Custom.h"
#include "platform/ui/Dialog.h"

namespace plat {
class Window;
}

class CFolderDialog final : public plat::ui::Dialog {
public:
    static constexpr int kIdCurrent = 1088;
    static constexpr int kIdList = 1121;
    static constexpr int kIdPlaces = 1137;
    static constexpr int kRowHeight = 16;

    CFolderDialog(const std::string& startPath, const std::string& gameFolder);
    ~CFolderDialog() override;
    // Runs the chooser from `path` (file-system form); on OK the folder the player
    // is in becomes `path`. The dialog's result.
    int BrowseFolder(std::string& path, plat::Window* owner);
    CFolderChooser& Model() { return model_; }

    void OnInitDialog() override;
    void OnClicked(plat::ui::Control& control) override;
    bool OnInput(const plat::MSG& msg) override;

private:
    void Sync();
    void Draw(plat::ui::Painter& p);
    void OpenSelected();

    CFolderChooser model_;
    std::unique_ptr<plat::ui::DialogOverlay> overlay_;
    int selected_ = 0;
    int firstShown_ = 0;
    uint32_t lastPress_ = 0;
    int lastRow_ = -1;
};

class CScreenSaveView final : public plat::ui::Dialog {
public:
    explicit CScreenSaveView(CScreenSaveDlg& model);
    ~CScreenSaveView() override;

    void OnInitDialog() override;
    void OnClicked(plat::ui::Control& control) override;
    bool OnInput(const plat::MSG& msg) override;
    // The folder chooser's game folder (file-system form).
    void SetGameFolder(const std::string& folder) { gameFolder_ = folder; }
    const CScreenSaveDlg::Outcome& GetOutcome() const { return outcome_; }

private:
    void Sync();
    void FollowFocus();
    plat::ui::Control* Edit() { return Find(CScreenSaveDlg::kIdPath); }

    CScreenSaveDlg& model_;
    plat::ui::EditField edit_;
    std::unique_ptr<plat::ui::DialogOverlay> overlay_;
    std::string gameFolder_;
    CScreenSaveDlg::Outcome outcome_;
    bool editFocused_ = false;
};

// Runs the screen-save dialog modally over `owner`; what OK did (nothing after Cancel).
CScreenSaveDlg::Outcome RunScreenSaveDialog(CScreenSaveDlg& model, const std::string& gameFolder,
                                            plat::Window* owner);
