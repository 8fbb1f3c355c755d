/*
 * Adds the settings page to the sheet and takes it out again at the end.
 */
#include "dialogs/SystemSheet.h"

CNVEPropertySheetSystem::CNVEPropertySheetSystem(std::string_view captionCp932,
                                                 const SystemSheetServices& services)
    : PropertySheet(captionCp932), settingsPage_(std::make_unique<CPPProp>(services)) {
    AddPage(settingsPage_.get());
}

// Removed here because members are destroyed before the base class.
CNVEPropertySheetSystem::~CNVEPropertySheetSystem() { RemovePage(settingsPage_.get()); }
