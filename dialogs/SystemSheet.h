// The system settings sheet (`CNVEPropertySheetSystem`), opened by the main window's
// properties command: the settings page `CPPProp` first, then the script's option
// pages the game adds. It lives for one modal run.
#pragma once

#include <memory>
#include <string_view>

#include "dialogs/PPProp.h"
#include "platform/ui/PropertySheet.h"

class CNVEPropertySheetSystem : public plat::ui::PropertySheet {
public:
    // Makes the settings page (which prepares its effect test) and adds it.
    CNVEPropertySheetSystem(std::string_view captionCp932, const SystemSheetServices& services);
    ~CNVEPropertySheetSystem() override;

    CPPProp& SettingsPage() { return *settingsPage_; }

private:
    std::unique_ptr<CPPProp> settingsPage_;
};
