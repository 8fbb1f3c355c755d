// The save/load sheet's model with a host that keeps its slots in memory: the
// page and slot it opens on, what a page shows, and what its buttons end with.
#include <gtest/gtest.h>

#include <map>

#include "dialogs/DataSheet.h"
#include "platform/Sjis.h"

namespace {

class MemoryHost : public CDataSheetHost {
public:
    std::map<int, SheetSlotSummary> slots;
    std::map<int, std::vector<uint8_t>> previews;
    bool saveWorks = true, loadWorks = true;
    std::vector<std::string> calls;

    void Put(int slot, uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute,
             uint16_t second, std::string title = "t") {
        SheetSlotSummary s;
        s.year = year, s.month = month, s.day = day, s.hour = hour, s.minute = minute, s.second = second;
        s.title = std::move(title);
        slots[slot] = s;
        previews[slot] = std::vector<uint8_t>(kPreviewBytes, uint8_t(slot));
    }
    bool ReadSlotSummary(int slot, SheetSlotSummary& out) override {
        auto it = slots.find(slot);
        if (it == slots.end()) return false;
        out = it->second;
        return true;
    }
    bool ReadSlotPreview(int slot, std::vector<uint8_t>& pixels) override {
        auto it = previews.find(slot);
        if (it == previews.end()) return false;
        pixels = it->second;
        return true;
    }
    bool SaveSlot(int slot) override {
        calls.push_back("save " + std::to_string(slot));
        if (saveWorks) Put(slot, 2030, 1, 1, 0, 0, 0, "new");
        return saveWorks;
    }
    bool LoadSlot(int slot) override {
        calls.push_back("load " + std::to_string(slot));
        return loadWorks;
    }
    void RefreshThumbnail(int slot) override { calls.push_back("strip " + std::to_string(slot)); }
};

struct Opened {
    int pageIndex;
    int mode;
    int page;
    int selection;
};

Opened Open(CNVEPSData& sheet) {
    sheet.OnInitDialog();
    CPPSaveLoadImg* p = sheet.ActivePage();
    return Opened{sheet.GetActiveIndex(), p->GetMode(), p->GetPageIndex(), p->GetSelection()};
}

}  // namespace

TEST(DataSheet, OpensOnTheDefaultSlot) {
    {  // a save sheet with free slots: the first free one
        MemoryHost host;
        for (int s = 0; s < 23; ++s) host.Put(s, 2024, 1, 1, 0, 0, 0);
        CNVEPSData sheet(host);
        sheet.RemoveLoadPages();
        const Opened o = Open(sheet);
        EXPECT_EQ(o.mode, CPPSaveLoadImg::kSave);
        EXPECT_EQ(o.page, 2);
        EXPECT_EQ(o.selection, 3);
        EXPECT_TRUE(sheet.ActivePage()->IsModified());
    }
    {  // a save sheet without free slots, and a load sheet: the newest save, lower slot on a tie
        MemoryHost host;
        for (int s = 0; s < 60; ++s) host.Put(s, 2024, 1, 1, 0, 0, 0);
        host.Put(47, 2025, 3, 4, 5, 6, 7);
        host.Put(41, 2025, 3, 4, 5, 6, 7);
        host.Put(12, 2025, 3, 4, 5, 6, 6);
        CNVEPSData save(host);
        save.RemoveLoadPages();
        const Opened o = Open(save);
        EXPECT_EQ(o.page, 4);
        EXPECT_EQ(o.selection, 1);
        CNVEPSData load(host);
        load.RemoveSavePages();
        const Opened l = Open(load);
        EXPECT_EQ(l.mode, CPPSaveLoadImg::kLoad);
        EXPECT_EQ(l.page, 4);
        EXPECT_EQ(l.selection, 1);
    }
    {  // nothing saved: a load sheet opens on its first page with no choice
        MemoryHost host;
        CNVEPSData load(host);
        load.RemoveSavePages();
        const Opened l = Open(load);
        EXPECT_EQ(l.page, 0);
        EXPECT_EQ(l.selection, -1);
        EXPECT_EQ(load.ActivePage()->PreviewPixels(), nullptr);
    }
}

TEST(DataSheet, PagesShowLabelsSlotsAndPreviews) {
    MemoryHost host;
    host.Put(0, 2026, 12, 19, 9, 5, 30, "\x83\x5e\x83\x43\x83\x67\x83\x8b");  // a CP932 title
    host.Put(1, 2026, 1, 2, 3, 4, 5, "");
    host.Put(2, 2026, 1, 2, 3, 4, 5);
    host.previews.erase(2);  // its picture cannot be read
    CNVEPSData sheet(host);
    sheet.RemoveSavePages();
    ASSERT_EQ(sheet.PageCount(), 6);
    EXPECT_EQ(sheet.TabText(0), "   Load   ");
    sheet.OnInitDialog();
    sheet.ActivatePage(0);
    CPPSaveLoadImg& page = *sheet.ActivePage();
    EXPECT_EQ(page.RadioLabel(0), plat::Sjis("データ 1"));
    EXPECT_EQ(page.RadioLabel(9), plat::Sjis("データ10"));
    EXPECT_EQ(sheet.LoadPage(5).RadioLabel(9), plat::Sjis("データ60"));
    // Load pages offer only used slots.
    EXPECT_TRUE(page.IsRadioEnabled(0));
    EXPECT_TRUE(page.IsRadioEnabled(2));
    EXPECT_FALSE(page.IsRadioEnabled(3));

    page.OnSlotClicked(0, true);
    EXPECT_EQ(page.InfoLine(), " \x83\x5e\x83\x43\x83\x67\x83\x8b ");
    ASSERT_NE(page.PreviewPixels(), nullptr);
    EXPECT_EQ(page.PreviewCaption(), plat::Sjis("2026年12月19日 9:05 "));
    page.OnSlotClicked(1, true);
    EXPECT_EQ(page.InfoLine(), " *** No Info *** ");
    EXPECT_EQ(page.PreviewPixels()[0], 1);
    page.OnSlotClicked(3, true);
    EXPECT_EQ(page.InfoLine(), " --- No Data --- ");
    EXPECT_EQ(page.PreviewPixels(), nullptr);
    // A slot whose picture is unreadable turns empty until the page is shown again.
    page.OnSlotClicked(2, true);
    EXPECT_EQ(page.PreviewPixels(), nullptr);
    EXPECT_FALSE(page.IsSlotUsed(2));
    EXPECT_TRUE(page.IsSlotUsed(0));
    page.OnSlotClicked(0, true);
    page.OnSetActive();
    EXPECT_TRUE(page.IsSlotUsed(2));
}

TEST(DataSheet, ButtonsSaveAndLoad) {
    MemoryHost host;
    host.Put(4, 2026, 1, 1, 0, 0, 0);
    CNVEPSData sheet(host);  // both groups: the load pages come first
    ASSERT_EQ(sheet.PageCount(), 12);
    EXPECT_EQ(sheet.TabText(6), "   Save   ");
    sheet.SetActivePage(6);
    sheet.OnInitDialog();
    CPPSaveLoadImg& save = *sheet.ActivePage();
    ASSERT_EQ(save.GetMode(), CPPSaveLoadImg::kSave);
    EXPECT_EQ(save.GetSelection(), 0);
    // Apply and a double-click save and keep the sheet, with the list read again.
    EXPECT_EQ(sheet.OnApply(), -1);
    EXPECT_EQ(save.InfoLine(), " new ");
    ASSERT_NE(save.PreviewPixels(), nullptr);
    save.OnSlotClicked(7, true);
    EXPECT_EQ(sheet.OnPreviewDoubleClick(), -1);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"save 0", "strip 0", "save 7", "strip 7"}));
    // A failed save keeps the sheet and the slot as it was.
    host.saveWorks = false;
    save.OnSlotClicked(8, true);
    EXPECT_EQ(sheet.OnApply(), -1);
    EXPECT_EQ(save.InfoLine(), " --- No Data --- ");
    // OK saves and closes.
    host.saveWorks = true;
    EXPECT_EQ(sheet.OnOK(), CNVEPSData::kOkCode);

    // A load ends the sheet with 10 only when it succeeded.
    sheet.ActivatePage(0);
    CPPSaveLoadImg& load = *sheet.ActivePage();
    load.OnSlotClicked(4, true);
    host.loadWorks = false;
    EXPECT_EQ(sheet.OnPreviewDoubleClick(), -1);
    EXPECT_EQ(sheet.OnOK(), CNVEPSData::kOkCode);
    host.loadWorks = true;
    EXPECT_EQ(sheet.OnApply(), CNVEPSData::kLoadedCode);
    EXPECT_EQ(sheet.OnCancel(), CNVEPSData::kCancelCode);
    EXPECT_EQ(host.calls.back(), "load 4");
}
