/*
 * Plays a queue of steps against whichever dialog is on top when the idle hook fires. Click,
 * DragSlider, Key and SelectPage only append a step; the control is looked up and its position
 * taken when the step runs, so a script can name controls of dialogs not yet open. Steps act by
 * scheduling input in the headless backend rather than by calling the dialog, and failed lookups
 * are collected in errors_.
 */
#include "platform/ui/ScriptedDriver.h"

#include "platform/Clock.h"
#include "platform/TextCodec.h"
#include "platform/headless/Headless.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Toolkit.h"

namespace plat::ui {
namespace {

std::string Describe(const ScriptedDriver::Target& t) {
    return t.textCp932.empty() ? "control " + std::to_string(t.id)
                               : "control \"" + Cp932ToUtf8(t.textCp932) + "\"";
}

POINT Centre(const RECT& r) { return POINT{r.left + r.Width() / 2, r.top + r.Height() / 2}; }

// The pointer is moved first so that press and release both land on the same point; a button acts
// on a release over the control it was pressed on.
void ClickAt(POINT p) {
    const uint32_t now = NowMs();
    headless::ScheduleMove(now, p.x, p.y);
    headless::ScheduleClick(now, 0, p.x, p.y, true);
    headless::ScheduleClick(now, 0, p.x, p.y, false);
}

}  // namespace

ScriptedDriver::ScriptedDriver() {
    SetIdleHook([this](Dialog& top) { return RunStep(top); });
}

// The hook holds this driver's address, so it must be gone before the driver is.
ScriptedDriver::~ScriptedDriver() { SetIdleHook({}); }

// Follows the order of Panels, so on a sheet the active page's control wins over a sheet button
// with the same id or text. A non-empty text takes precedence over the id. Greyed controls are
// found too.
Control* ScriptedDriver::FindControl(Dialog& dialog, const Target& target, Panel** panel) {
    for (Panel* p : dialog.Panels()) {
        if (!p->IsPanelVisible()) continue;
        for (const auto& c : p->Controls()) {
            if (!c->IsVisible()) continue;
            const bool match =
                target.textCp932.empty() ? c->Id() == target.id : c->Text() == target.textCp932;
            if (!match) continue;
            if (panel) *panel = p;
            return c.get();
        }
    }
    return nullptr;
}

bool ScriptedDriver::RunStep(Dialog& top) {
    while (!steps_.empty()) {
        auto step = std::move(steps_.front());
        // Taken off the queue before it runs, so the step is not run again if the hook fires while
        // it is still at work.
        steps_.pop_front();
        // A step that gave no input (a look, a missing control) lets the next one run.
        if (step(top)) return true;
    }
    return false;
}

ScriptedDriver& ScriptedDriver::Click(const Target& target) {
    steps_.push_back([this, target](Dialog& d) {
        Panel* panel = nullptr;
        Control* c = FindControl(d, target, &panel);
        if (!c) {
            errors_.push_back(Describe(target) + " is not in \"" + d.CaptionUtf8() + "\"");
            return false;
        }
        ClickAt(Centre(panel->ScreenRect(*c)));
        return true;
    });
    return *this;
}

ScriptedDriver& ScriptedDriver::DragSlider(const Target& target, int pos) {
    steps_.push_back([this, target, pos](Dialog& d) {
        Panel* panel = nullptr;
        Control* c = FindControl(d, target, &panel);
        if (!c || c->GetKind() != Kind::kSlider) {
            errors_.push_back(Describe(target) + " is no slider in \"" + d.CaptionUtf8() + "\"");
            return false;
        }
        const RECT r = panel->ScreenRect(*c);
        const SliderGeometry g = SliderGeometryOf(r);
        const int y = (g.thumbTop + g.thumbBottom) / 2;
        const uint32_t now = NowMs();
        // The press lands on the thumb's centre, since one beside it would page the slider
        // instead. With a channel from x = 6 to 106 and a range of 0..100, pos 25 gives x = 31.
        // Over a range of 0..1000 a pixel covers ten values: 255 gives x = 32, which SliderPosAt
        // reads back as 260.
        const int from = SliderThumbX(*c, r);
        const int to = SliderXFor(*c, r, pos);
        headless::ScheduleMove(now, from, y);
        headless::ScheduleClick(now, 0, from, y, true);
        headless::ScheduleMove(now, to, y);
        headless::ScheduleClick(now, 0, to, y, false);
        return true;
    });
    return *this;
}

ScriptedDriver& ScriptedDriver::Key(int vk) {
    steps_.push_back([vk](Dialog&) {
        headless::ScheduleKey(NowMs(), vk, true);
        headless::ScheduleKey(NowMs(), vk, false);
        return true;
    });
    return *this;
}

ScriptedDriver& ScriptedDriver::SelectPage(std::string_view titleCp932) {
    const std::string utf8 = Cp932ToUtf8(titleCp932);
    steps_.push_back([this, utf8](Dialog& d) {
        for (Panel* p : d.Panels()) {
            for (const auto& c : p->Controls()) {
                if (c->GetKind() != Kind::kTabs) continue;
                const auto& items = c->ItemsUtf8();
                // Both lengths are checked because a title may have no rectangle to click yet;
                // that ends in the same error as an unknown title.
                for (size_t i = 0; i < items.size() && i < c->ItemRects().size(); ++i) {
                    if (items[i] != utf8) continue;
                    const RECT& r = c->ItemRects()[i];
                    const POINT o = p->Origin();
                    ClickAt(POINT{o.x + r.left + r.Width() / 2, o.y + r.top + r.Height() / 2});
                    // True means the click was scheduled, not that the page changed: the shown
                    // page can still refuse in OnKillActive.
                    return true;
                }
            }
        }
        errors_.push_back("no page \"" + utf8 + "\" in \"" + d.CaptionUtf8() + "\"");
        return false;
    });
    return *this;
}

ScriptedDriver& ScriptedDriver::Do(std::function<void(Dialog&)> look) {
    steps_.push_back([look = std::move(look)](Dialog& d) {
        look(d);
        // No input was given, so RunStep goes straight on to the next step within the same idle
        // call.
        return false;
    });
    return *this;
}

}  // namespace plat::ui
