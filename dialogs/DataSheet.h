// The save/load sheet: a tabbed dialog whose pages each offer ten save slots with a
// preview of the chosen one. CPPSaveLoadImg is one page (load or save, slots
// page x 10 .. page x 10 + 9); CNVEPSData the sheet of six load and six save pages.
// Both are models: the view (dialogs/DataSheetView.cpp) draws them and hands them
// the player's clicks.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/DataSheetHost.h"

class CPPSaveLoadImg {
public:
    enum Mode { kUnset = 0, kLoad = 1, kSave = 2 };
    static constexpr int kSlotsPerPage = 10;

    void Setup(CDataSheetHost* host, int mode, int pageIndex);
    int GetMode() const { return mode_; }
    int GetPageIndex() const { return page_; }
    int SlotOf(int i) const { return page_ * kSlotsPerPage + i; }

    // First showing: the labels, the slots, and the first used slot (load) or the
    // first slot (save) chosen.
    void OnInitDialog();
    // Every activation reads the slots again.
    void OnSetActive();
    void OnKillActive() { modified_ = false; }
    // The slots' summaries: a slot whose record cannot be read is empty, the
    // others keep theirs.
    bool ReadDirectory();
    // The info line for slot i of the page; true when the slot has a title.
    bool ShowSlotInfo(int i);
    // Chooses slot i (0..9): its frame, info line and preview. `force` redraws
    // the present choice.
    void SelectSlot(int i, bool force = false);
    // A click on radio i.
    void OnSlotClicked(int i, bool modified);
    bool ReadThumbnail(int i);

    // OK, Apply or a double-click on the preview while this page is up.
    enum class Result { kNothing, kSaved, kSaveFailed, kLoaded, kLoadFailed };
    Result OnOK();

    // What the view shows.
    std::string RadioLabel(int i) const;  // CP932 "データ%2d"
    bool IsRadioEnabled(int i) const { return i >= 0 && i < kSlotsPerPage && enabled_[size_t(i)]; }
    int GetSelection() const { return selection_; }
    bool IsModified() const { return modified_; }
    const std::string& InfoLine() const { return infoLine_; }  // CP932
    bool IsSlotUsed(int slot) const { return slot >= 0 && slot < kSheetSlots && used_[size_t(slot)]; }
    const SheetSlotSummary& Summary(int slot) const { return summaries_[size_t(slot)]; }
    // The preview of the chosen slot (96 x 72, rows top-down, BGR), null for none.
    const uint8_t* PreviewPixels() const;
    // The chosen slot's save date and time, CP932, "" without a preview.
    std::string PreviewCaption() const;

private:
    static constexpr int kSheetSlots = CDataSheetHost::kSlotCount;

    void ShowAllSlotInfos();

    CDataSheetHost* host_ = nullptr;
    int mode_ = kUnset;
    int page_ = 0;
    int selection_ = -1;
    bool modified_ = false;
    std::array<bool, kSlotsPerPage> enabled_{};
    std::array<bool, kSheetSlots> used_{};
    std::array<SheetSlotSummary, kSheetSlots> summaries_{};
    std::vector<uint8_t> thumbnail_;  // the chosen slot's preview, empty for none
    std::string infoLine_;
};

class CNVEPSData {
public:
    static constexpr int kPagesPerGroup = 6;
    static constexpr int kLoadedCode = 10;  // the sheet's end when a game was loaded
    static constexpr int kOkCode = 1;
    static constexpr int kCancelCode = 2;

    explicit CNVEPSData(CDataSheetHost& host);

    CPPSaveLoadImg& LoadPage(int i) { return loadPages_[size_t(i)]; }
    CPPSaveLoadImg& SavePage(int i) { return savePages_[size_t(i)]; }
    // Takes a page out of the sheet.
    void RemovePage(CPPSaveLoadImg* page);
    void RemoveLoadPages();
    void RemoveSavePages();
    // The pages in the sheet: the included load pages, then the included save pages.
    std::vector<CPPSaveLoadImg*> Pages();
    int PageCount() { return int(Pages().size()); }
    std::string TabText(int n);  // CP932

    // Before the sheet is shown: which of its pages is up first.
    void SetActivePage(int n) { active_ = n; }
    int GetActiveIndex() const { return active_; }
    CPPSaveLoadImg* ActivePage();

    // The page and slot the sheet opens on: from the active page, the page of the
    // first free slot on a save page, else of the newest save (the lowest slot on a
    // tie); slot -1 for none.
    struct DefaultChoice {
        int page = 0;
        int slot = -1;
    };
    DefaultChoice ChooseDefault();
    // Shown: the first page is set up and the default slot chosen.
    void OnInitDialog();
    // The player switches to tab n.
    void ActivatePage(int n);

    // The buttons. Each answers the code that ends the sheet, or -1 while it stays.
    int OnOK();
    int OnApply();
    int OnPreviewDoubleClick() { return OnApply(); }
    int OnCancel() { return kCancelCode; }

private:
    int DefaultSlot();
    void EnsureInitialised(CPPSaveLoadImg* page);

    CDataSheetHost& host_;
    std::array<CPPSaveLoadImg, kPagesPerGroup> loadPages_{};
    std::array<CPPSaveLoadImg, kPagesPerGroup> savePages_{};
    std::array<bool, kPagesPerGroup> loadIncluded_{};
    std::array<bool, kPagesPerGroup> saveIncluded_{};
    std::array<bool, 2 * kPagesPerGroup> initialised_{};
    int active_ = 0;
};
