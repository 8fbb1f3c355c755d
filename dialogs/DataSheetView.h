// The save/load sheet on the screen: each page's ten slot radios with their
// selection frames, the owner-drawn preview with the save date, and the info line,
// in the sheet's tabs with OK, Cancel and Apply. A double-click on the preview acts
// at once as Apply does.
#pragma once

#include <memory>
#include <vector>

#include "dialogs/DataSheet.h"
#include "platform/ui/PropertySheet.h"

namespace plat {
class Window;
}
namespace plat::ui {
class DialogOverlay;
class Painter;
}  // namespace plat::ui

class CDataSheetView;

// One page: the view of a CPPSaveLoadImg.
class CDataSheetPageView final : public plat::ui::PropertyPage {
public:
    static constexpr int kIdFirstRadio = 1010;
    static constexpr int kIdFirstFrame = 1021;
    static constexpr int kIdPreview = 1031;
    static constexpr int kIdInfo = 1032;
    static constexpr int kIdPreviewFrame = 1067;

    CDataSheetPageView(CDataSheetView& sheet, CPPSaveLoadImg& model, int sheetIndex);
    CPPSaveLoadImg& Model() { return model_; }
    // The model's state into the controls.
    void Sync();
    void DrawPreview(plat::ui::Painter& p);
    bool PreviewContains(plat::POINT pt);

    void OnInitDialog() override;
    void OnSetActive() override;
    bool OnKillActive() override;
    bool OnApply() override { return true; }  // the sheet runs the active page itself
    void OnClicked(plat::ui::Control& control) override;

private:
    CDataSheetView& sheet_;
    CPPSaveLoadImg& model_;
    int sheetIndex_;
};

class CDataSheetView final : public plat::ui::PropertySheet {
public:
    explicit CDataSheetView(CNVEPSData& model);
    ~CDataSheetView() override;
    CNVEPSData& Model() { return model_; }

    void OnInitDialog() override;
    void OnClicked(plat::ui::Control& control) override;
    bool OnInput(const plat::MSG& msg) override;

private:
    void Apply();
    CDataSheetPageView* ShownPage();

    CNVEPSData& model_;
    std::vector<std::unique_ptr<CDataSheetPageView>> pages_;
    std::unique_ptr<plat::ui::DialogOverlay> overlay_;
    uint32_t lastPreviewPress_ = 0;
    bool pressedBefore_ = false;
};

// Runs the sheet modally over `owner`; the sheet's end code (CNVEPSData::kLoadedCode
// after a load).
int RunDataSheet(CNVEPSData& model, plat::Window* owner);
