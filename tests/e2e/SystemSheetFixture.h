// The demo played past its title to the first click wait of the story, with the
// system settings sheet opened by its command (32775) and played to its end by a
// scripted player.
#pragma once

#include <gtest/gtest.h>

#include "DemoFixture.h"
#include "game/GameWnd.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ScriptedDriver.h"
#include "platform/ui/Toolkit.h"

namespace e2e {

class SystemSheetFixture : public DemoFixture {
protected:
    static constexpr int kCmdSystemSheet = 32775;

    void SetUp() override {
        DemoFixture::SetUp();
        PassTitleToTheStory();
    }
    void PassTitleToTheStory() {
        ASSERT_TRUE(PassTitle());
        ASSERT_TRUE(H().RunUntil([&] { return H().CurrentOp() == CScriptVM::kWaitClick; }, 3000))
            << "the story waits for a click";
    }
    // Opens the sheet by its command and plays `driver` on it to the end.
    void RunSheet(plat::ui::ScriptedDriver& driver) {
        ASSERT_TRUE(g_pGameWnd->PostMessage(plat::WM_COMMAND, kCmdSystemSheet));
        // The sheet's modal loop runs inside one pass; its steps are used up after it.
        ASSERT_TRUE(
            H().RunUntil([&] { return driver.StepsLeft() == 0 && plat::ui::TopDialog() == nullptr; }, 5000));
        EXPECT_TRUE(driver.Errors().empty()) << driver.Errors().front();
        EXPECT_EQ(driver.StepsLeft(), 0u);
        EXPECT_EQ(g_pGameWnd->ui.modalUi, 0) << "the modal bracket is closed again";
        EXPECT_EQ(g_pGameWnd->ui.sheetOpen, 0);
    }
};

}  // namespace e2e
