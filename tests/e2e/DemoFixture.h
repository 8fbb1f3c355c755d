// The demo game played headless: the game folder built once per test program from
// demo/, a fresh copy started for each test, and a player that answers every wait
// the way a person would (start on the title screen, a click on the story, the
// chosen item at the choice, no to the question whether to end, or the keyboard
// alone).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "ConfirmScreenFixture.h"
#include "GameFixture.h"
#include "TitleMenuFixture.h"
#include "platform/Clock.h"
#include "platform/Input.h"
#include "platform/headless/Headless.h"
#include "script/ScriptVM.h"
#include "support/ScratchDir.h"
#include "tools/demo/DemoBuilder.h"

namespace e2e {

inline constexpr int kOpCC = 0x18;
inline constexpr int kOpPM = 0x2B;
inline constexpr int kOpIG = 0x85;
inline constexpr int kOpMPM = 0xD6;
inline constexpr int kStoryX = 320, kStoryY = 400;
// The choice's two items in the window at (10, 322): rows of 24 pixels from
// (168, 376) and (168, 410), 360 wide.
inline constexpr int kItemX = 300, kItemY[2] = {388, 422};

// How the player answers while PlayUntil runs.
struct PlayStyle {
    int title = CTitleScreen::kStart;  // the title screen's button
    int choice = 0;                    // the item picked at the choice
    bool keys = false;                 // Enter and the arrow keys instead of the mouse
    bool answerNo = true;              // the confirmation screen answered no; else left alone
    uint32_t limitMs = 60000;
};

class DemoFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const BuiltDemo& demo = Built();
        ASSERT_TRUE(demo.ok) << demo.error;
        std::filesystem::copy(demo.dir.File("demo-game"), run_.File("game"),
                              std::filesystem::copy_options::recursive);
        StartGame();
    }
    void TearDown() override { harness_.reset(); }
    // A new run of the same game folder (its save file kept), as at the next start.
    void StartGame() {
        harness_.reset();
        harness_ = std::make_unique<GameFixture>(run_.File("game"));
        ASSERT_TRUE(harness_->Start());
    }
    GameFixture& H() { return *harness_; }

    // The game waits for a click or Enter: a click wait, a page of text, the
    // multi-line passage, a clickable-area wait.
    bool WaitsForClick() {
        const int op = H().CurrentOp();
        return (op <= CScriptVM::kWaitClick && op >= CScriptVM::kWaitClickOnly) || op == kOpPM ||
               op == kOpMPM || op == kOpIG;
    }
    // Plays on as a player would until `done`.
    bool PlayUntil(const std::function<bool()>& done, const PlayStyle& style = {}) {
        uint32_t next = 0;
        return H().RunUntil(
            [&] {
                if (done()) return true;
                if (plat::headless::PendingEvents() != 0 || plat::TimeDiff(H().Elapsed(), next) < 0)
                    return false;
                const uint32_t at = H().Elapsed() + 20;
                if (const auto button = TitleButton(style.title)) {
                    if (!style.keys) {
                        H().Click(at, button->x, button->y);
                    } else {
                        // The first arrow takes the focus to start, the others on down.
                        for (int k = 0; k <= style.title; ++k) H().Key(at + 60 * uint32_t(k), plat::VK_DOWN);
                        H().Key(at + 60 * uint32_t(style.title + 1), plat::VK_RETURN);
                    }
                    next = H().Elapsed() + 400;
                    return false;
                }
                if (OptionsOpen()) {
                    H().Key(at, plat::VK_ESCAPE);  // the options screen is left as it was
                    next = H().Elapsed() + 600;
                    return false;
                }
                if (ConfirmButton(0)) {
                    if (const auto no = ConfirmButton(1); no && style.answerNo) {
                        H().Click(at, no->x, no->y);
                        next = H().Elapsed() + 200;
                    }
                    return false;
                }
                if (H().CurrentOp() == kOpCC) {
                    if (!style.keys) {
                        H().Click(at, kItemX, kItemY[style.choice]);
                    } else {
                        for (int k = 0; k <= style.choice; ++k) H().Key(at + 60 * uint32_t(k), plat::VK_DOWN);
                        H().Key(at + 60 * uint32_t(style.choice + 1), plat::VK_RETURN);
                    }
                    next = H().Elapsed() + 400;
                } else if (WaitsForClick()) {
                    if (style.keys)
                        H().Key(at, plat::VK_RETURN);
                    else
                        H().Click(at, kStoryX, kStoryY);
                    next = H().Elapsed() + 200;
                }
                return false;
            },
            style.limitMs);
    }

    // Waits for the title's buttons and picks one, until the title has closed.
    bool PassTitle(int button = CTitleScreen::kStart) {
        if (!H().RunUntil([&] { return TitleButton(button).has_value(); }, 5000)) return false;
        const plat::POINT at = *TitleButton(button);
        H().Click(H().Elapsed() + 10, at.x, at.y);
        return H().RunUntil([&] { return !OpenScreen(CSysScreenMgr::kTitle); }, 2000);
    }

    static bool OptionsOpen() {
        CSysScreenMgr* mgr = g_pGameWnd ? g_pGameWnd->GetScreenMgr() : nullptr;
        return mgr && mgr->IsScreenOpen(CSysScreenMgr::kOptions);
    }

    ScratchDir run_;

private:
    struct BuiltDemo {
        ScratchDir dir;
        bool ok = false;
        std::string error;
    };
    // Built the first time a test asks, kept for the rest of the program.
    static const BuiltDemo& Built() {
        static const BuiltDemo* built = [] {
            auto* demo = new BuiltDemo;
            demo->ok =
                tldemo::BuildGame(TALELOOM_SOURCE_DIR "/demo", demo->dir.File("demo-game"), demo->error);
            return demo;
        }();
        return *built;
    }

    std::unique_ptr<GameFixture> harness_;
};

}  // namespace e2e
