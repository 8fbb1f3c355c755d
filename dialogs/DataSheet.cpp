/*
 * Keeps the state behind the save and load tabs and carries the player's choices to the game
 * through the host. The sheet numbers its tabs by their place in Pages(), sets a page up on its
 * first activation and has it read the slots again on each one. A page turns a radio index into a
 * slot with SlotOf and caches summaries, used flags, one thumbnail and one info line for the view.
 * ReadDirectory has to run before a slot is chosen, as choosing works from that cache; DefaultSlot
 * asks the host directly instead.
 */
#include "dialogs/DataSheet.h"

#include <cstdio>
#include <tuple>

#include "platform/Sjis.h"
#include "res/DialogText.h"

// ---- one page --------------------------------------------------------------------

void CPPSaveLoadImg::Setup(CDataSheetHost* host, int mode, int pageIndex) {
    host_ = host;
    mode_ = mode;
    page_ = pageIndex;
}

std::string CPPSaveLoadImg::RadioLabel(int i) const {
    char number[16];
    std::snprintf(number, sizeof number, "%2d", SlotOf(i) + 1);
    return plat::Sjis(res::dialog::kSlotLabelPrefix) + number;
}

// Clearing both arrays first keeps a slot whose record has gone from showing its old title.
// Without a host every slot reads as empty.
bool CPPSaveLoadImg::ReadDirectory() {
    used_.fill(false);
    summaries_.fill(SheetSlotSummary{});
    if (host_ == nullptr) return true;
    for (int slot = 0; slot < kSheetSlots; ++slot) {
        SheetSlotSummary summary;
        if (!host_->ReadSlotSummary(slot, summary)) continue;  // only this slot reads as empty
        used_[size_t(slot)] = true;
        summaries_[size_t(slot)] = std::move(summary);
    }
    return true;
}

bool CPPSaveLoadImg::ShowSlotInfo(int i) {
    const int slot = SlotOf(i);
    if (!IsSlotUsed(slot)) {
        infoLine_ = res::dialog::kNoData;
        return false;
    }
    const std::string& title = summaries_[size_t(slot)].title;
    if (title.empty()) {
        infoLine_ = res::dialog::kNoInfo;
        return false;
    }
    infoLine_ = " " + title + " ";
    return true;
}

bool CPPSaveLoadImg::ReadThumbnail(int i) {
    thumbnail_.clear();
    const int slot = SlotOf(i);
    if (host_ == nullptr || !IsSlotUsed(slot)) return false;
    std::vector<uint8_t> pixels;
    // The view draws this buffer with fixed dimensions, so any size but 96 x 72 x 3 = 20736 bytes
    // is refused.
    if (!host_->ReadSlotPreview(slot, pixels) || pixels.size() != CDataSheetHost::kPreviewBytes) return false;
    thumbnail_ = std::move(pixels);
    return true;
}

// Choosing the present slot again does nothing unless forced. An index outside 0..9, such as the
// -1 of no choice, is ignored even then.
void CPPSaveLoadImg::SelectSlot(int i, bool force) {
    if (i < 0 || i >= kSlotsPerPage || (i == selection_ && !force)) return;
    selection_ = i;
    ShowSlotInfo(i);
    // A slot whose picture cannot be read counts as empty until the next activation.
    if (!ReadThumbnail(i)) used_[size_t(SlotOf(i))] = false;
}

void CPPSaveLoadImg::OnSlotClicked(int i, bool modified) {
    SelectSlot(i);
    if (modified) modified_ = true;
}

// The used flag is checked too, because a new ReadDirectory can drop the slot while its old
// picture is still held.
const uint8_t* CPPSaveLoadImg::PreviewPixels() const {
    if (thumbnail_.empty() || selection_ < 0 || !IsSlotUsed(SlotOf(selection_))) return nullptr;
    return thumbnail_.data();
}

std::string CPPSaveLoadImg::PreviewCaption() const {
    if (PreviewPixels() == nullptr) return {};
    const SheetSlotSummary& s = summaries_[size_t(SlotOf(selection_))];
    // The long date and the time without seconds as a Japanese desktop writes them.
    char year[8], month[8], day[8], time[16];
    std::snprintf(year, sizeof year, "%u", unsigned(s.year));
    std::snprintf(month, sizeof month, "%u", unsigned(s.month));
    std::snprintf(day, sizeof day, "%u", unsigned(s.day));
    std::snprintf(time, sizeof time, "%u:%02u", unsigned(s.hour), unsigned(s.minute));
    return year + plat::Sjis(res::dialog::kYear) + month + plat::Sjis(res::dialog::kMonth) + day +
           plat::Sjis(res::dialog::kDay) + " " + time + " ";
}

// Each call overwrites the one info line, so the callers force SelectSlot afterwards to bring back
// the line of the chosen slot.
void CPPSaveLoadImg::ShowAllSlotInfos() {
    for (int i = 0; i < kSlotsPerPage; ++i) ShowSlotInfo(i);
}

void CPPSaveLoadImg::OnInitDialog() {
    ReadDirectory();
    // Starting from no choice lets SelectSlot through without force. A load page with no used slot
    // stays at -1.
    selection_ = -1;
    if (mode_ == kLoad) {
        for (int i = 0; i < kSlotsPerPage; ++i) {
            if (IsSlotUsed(SlotOf(i))) {
                SelectSlot(i);
                break;
            }
        }
    } else {
        SelectSlot(0);
    }
}

void CPPSaveLoadImg::OnSetActive() {
    ReadDirectory();
    for (int i = 0; i < kSlotsPerPage; ++i) enabled_[size_t(i)] = mode_ == kSave || IsSlotUsed(SlotOf(i));
    ShowAllSlotInfos();
    // Forced, because the index is the same while the slot behind it may hold a new record.
    SelectSlot(selection_, true);
    if (mode_ == kLoad) modified_ = false;
}

CPPSaveLoadImg::Result CPPSaveLoadImg::OnOK() {
    if (host_ == nullptr || selection_ < 0 || selection_ >= kSlotsPerPage) return Result::kNothing;
    const int slot = SlotOf(selection_);
    if (mode_ == kSave) {
        const bool saved = host_->SaveSlot(slot);
        host_->RefreshThumbnail(slot);
        // The list is read again whether or not the save went through.
        ReadDirectory();
        enabled_.fill(true);
        ShowAllSlotInfos();
        SelectSlot(selection_, true);
        return saved ? Result::kSaved : Result::kSaveFailed;
    }
    if (mode_ == kLoad) return host_->LoadSlot(slot) ? Result::kLoaded : Result::kLoadFailed;
    return Result::kNothing;
}

// ---- the sheet -------------------------------------------------------------------

CNVEPSData::CNVEPSData(CDataSheetHost& host) : host_(host) {
    for (int i = 0; i < kPagesPerGroup; ++i) {
        loadPages_[size_t(i)].Setup(&host_, CPPSaveLoadImg::kLoad, i);
        savePages_[size_t(i)].Setup(&host_, CPPSaveLoadImg::kSave, i);
    }
    loadIncluded_.fill(true);
    saveIncluded_.fill(true);
}

// Pages are matched by address. Taking one out moves the later tabs down by one, so tab indices
// taken before no longer fit.
void CNVEPSData::RemovePage(CPPSaveLoadImg* page) {
    for (int i = 0; i < kPagesPerGroup; ++i) {
        if (page == &loadPages_[size_t(i)]) loadIncluded_[size_t(i)] = false;
        if (page == &savePages_[size_t(i)]) saveIncluded_[size_t(i)] = false;
    }
}

void CNVEPSData::RemoveLoadPages() { loadIncluded_.fill(false); }
void CNVEPSData::RemoveSavePages() { saveIncluded_.fill(false); }

std::vector<CPPSaveLoadImg*> CNVEPSData::Pages() {
    std::vector<CPPSaveLoadImg*> pages;
    for (int i = 0; i < kPagesPerGroup; ++i)
        if (loadIncluded_[size_t(i)]) pages.push_back(&loadPages_[size_t(i)]);
    for (int i = 0; i < kPagesPerGroup; ++i)
        if (saveIncluded_[size_t(i)]) pages.push_back(&savePages_[size_t(i)]);
    return pages;
}

std::string CNVEPSData::TabText(int n) {
    const auto pages = Pages();
    if (n < 0 || n >= int(pages.size())) return {};
    return pages[size_t(n)]->GetMode() == CPPSaveLoadImg::kLoad ? res::dialog::kLoadTab
                                                                : res::dialog::kSaveTab;
}

CPPSaveLoadImg* CNVEPSData::ActivePage() {
    const auto pages = Pages();
    return active_ >= 0 && active_ < int(pages.size()) ? pages[size_t(active_)] : nullptr;
}

// Flags 0..5 belong to the load pages and 6..11 to the save pages, so save page 2 uses 8 whichever
// pages are included.
void CNVEPSData::EnsureInitialised(CPPSaveLoadImg* page) {
    const size_t index =
        size_t(page->GetPageIndex() + (page->GetMode() == CPPSaveLoadImg::kSave ? kPagesPerGroup : 0));
    if (initialised_[index]) return;
    initialised_[index] = true;
    page->OnInitDialog();
}

// The old page is told while active_ still names it. OnInitDialog has to precede OnSetActive,
// which chooses again the slot picked there. An n out of range changes nothing.
void CNVEPSData::ActivatePage(int n) {
    const auto pages = Pages();
    if (n < 0 || n >= int(pages.size())) return;
    if (CPPSaveLoadImg* old = ActivePage(); old && n != active_) old->OnKillActive();
    active_ = n;
    EnsureInitialised(pages[size_t(n)]);
    pages[size_t(n)]->OnSetActive();
}

int CNVEPSData::DefaultSlot() {
    CPPSaveLoadImg* page = ActivePage();
    if (page == nullptr) return -1;
    int newest = -1, firstEmpty = -1;
    std::tuple<uint32_t, uint32_t> newestKey{};
    for (int slot = 0; slot < CDataSheetHost::kSlotCount; ++slot) {
        SheetSlotSummary s;
        if (!host_.ReadSlotSummary(slot, s)) {
            if (firstEmpty < 0) firstEmpty = slot;
            continue;
        }
        // The parts are packed so that the numbers order like the calendar: 5 March 2024 gives
        // 2024 x 65536 + 3 x 256 + 5 = 132645637. The time decides only between saves of the same
        // day.
        const std::tuple<uint32_t, uint32_t> key{
            uint32_t(s.year) * 65536 + uint32_t(s.month) * 256 + s.day,
            uint32_t(s.hour) * 65536 + uint32_t(s.minute) * 256 + s.second};
        // Only a strictly newer save replaces the kept one: the lowest slot wins a tie.
        if (newest < 0 || key > newestKey) {
            newest = slot;
            newestKey = key;
        }
    }
    // With all 60 slots taken a save page falls back to the newest save too. A load page without
    // saves gets -1.
    if (page->GetMode() == CPPSaveLoadImg::kSave && firstEmpty >= 0) return firstEmpty;
    return newest;
}

CNVEPSData::DefaultChoice CNVEPSData::ChooseDefault() {
    if (ActivePage() == nullptr) active_ = 0;
    const int slot = DefaultSlot();
    if (slot < 0) return DefaultChoice{active_, -1};
    // This counts from the first page of a complete group: from tab 6, the first save page, slot
    // 23 leads to 6 + 23 / 10 = 8.
    const int target = active_ + slot / CPPSaveLoadImg::kSlotsPerPage;
    if (target >= PageCount()) return DefaultChoice{active_, -1};
    return DefaultChoice{target, slot};
}

void CNVEPSData::OnInitDialog() {
    const DefaultChoice choice = ChooseDefault();
    ActivatePage(active_);
    if (choice.slot < 0) return;
    ActivatePage(choice.page);
    // The click follows the activation because OnSetActive clears the modified mark on a load
    // page. Slot 23 becomes radio 3.
    ActivePage()->OnSlotClicked(choice.slot % CPPSaveLoadImg::kSlotsPerPage, true);
}

int CNVEPSData::OnApply() {
    CPPSaveLoadImg* page = ActivePage();
    if (page == nullptr) return -1;
    return page->OnOK() == CPPSaveLoadImg::Result::kLoaded ? kLoadedCode : -1;
}

// Ends the sheet whatever came of it: 10 after a load, 1 for every other result, a failed save
// included.
int CNVEPSData::OnOK() {
    const int code = OnApply();
    return code == kLoadedCode ? kLoadedCode : kOkCode;
}
