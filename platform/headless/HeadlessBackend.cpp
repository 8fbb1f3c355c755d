// The headless backend: scripted input, recorded frames, message boxes answered
// from a queue. With a ManualClock its waits move the clock instead of sleeping.
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

#include "platform/Clock.h"
#include "platform/Cursor.h"
#include "platform/WindowSystem.h"
#include "platform/headless/Headless.h"

namespace plat {
namespace headless {
namespace {

// The backend and the test-facing functions meet here: tests queue events, answers and desktop
// data, the backend consumes them and leaves frames, records and window state to be read back. The
// mutex is held around events, woken, text input, desktop, joystick, answers and the cursor
// fields. The window fields, the interactive flag and the observer are used without it, so keep
// those calls on the thread that runs the loop.
struct State {
    std::mutex mutex;
    std::condition_variable wake;
    // Stays set until a real-clock Wait consumes it, so a wake that comes before the wait starts
    // is not lost.
    bool woken = false;
    std::deque<Event> events;  // sorted by time, stable
    bool textInput = false;
    DesktopMode desktop{1024, 768, 32};
    bool joystickPresent = false;
    uint32_t joystickBits = 0;
    std::vector<uint32_t> lastFrame;
    uint64_t presents = 0;
    std::function<void(const uint32_t*)> observer;
    std::deque<int> answers;
    std::vector<MessageBoxRecord> records;
    bool interactive = false;
    bool open = false;
    bool shown = false;
    bool focused = false;
    bool fullScreen = false;
    bool raised = false;
    POINT position;
    std::string title;
    bool clipped = false;
    // Meaningful only while clipped is true; releasing the clip leaves the old rectangle here.
    RECT clip;
    // Borrowed from whoever called ShowCursor, not owned.
    const Cursor* cursor = nullptr;
    size_t cursorFrame = 0;
    uint64_t cursorShows = 0;
};

// Built on first use and shared by all backends made in the process, so a test can script input
// before any backend exists.
State& S() {
    static State s;
    return s;
}

// The answer when no test queued one. MB_YESNO with MB_DEFBUTTON2 gives IDNO, without it IDYES.
// Only the second button is told apart, and every box type not listed gives IDOK whatever its
// default button.
int DefaultAnswer(unsigned flags) {
    const bool second = (flags & MB_DEFMASK) == MB_DEFBUTTON2;
    switch (flags & MB_TYPEMASK) {
        case MB_YESNO: return second ? IDNO : IDYES;
        case MB_OKCANCEL: return second ? IDCANCEL : IDOK;
        default: return IDOK;
    }
}

}  // namespace

// Keeps the queue sorted, which Pump and Wait rely on when they look only at the front. With
// events at 100, 200 and 200, a new one at 150 goes second and a new one at 200 goes last.
void Schedule(const Event& event) {
    State& s = S();
    {
        std::lock_guard lock(s.mutex);
        // Insert after every event that is not later (wrap-safe), keeping order.
        auto it = s.events.end();
        while (it != s.events.begin() && TimeDiff(std::prev(it)->time, event.time) > 0) --it;
        s.events.insert(it, event);
        // Ends a real-clock Wait whose timeout was worked out before this event existed, so the
        // loop can wait again for the right time.
        s.woken = true;
    }
    // Notified after the lock is released, so the woken thread does not run straight into a held
    // mutex.
    s.wake.notify_all();
}

void ScheduleKey(uint32_t time, int vk, bool down) {
    Event e;
    e.time = time;
    e.kind = down ? Event::Kind::kKeyDown : Event::Kind::kKeyUp;
    e.vk = vk;
    Schedule(e);
}

// Schedules one half of a click: a full click takes two calls, one with down true and a later one
// with down false.
void ScheduleClick(uint32_t time, int button, int x, int y, bool down) {
    Event e;
    e.time = time;
    e.kind = down ? Event::Kind::kButtonDown : Event::Kind::kButtonUp;
    e.button = button;
    e.x = x;
    e.y = y;
    Schedule(e);
}

void ScheduleMove(uint32_t time, int x, int y) {
    Event e;
    e.time = time;
    e.kind = Event::Kind::kMouseMove;
    e.x = x;
    e.y = y;
    Schedule(e);
}

void ScheduleFocus(uint32_t time, bool gained) {
    Event e;
    e.time = time;
    e.kind = Event::Kind::kFocus;
    e.value = gained ? 1 : 0;
    Schedule(e);
}

void ScheduleMinimize(uint32_t time, bool minimized) {
    Event e;
    e.time = time;
    e.kind = Event::Kind::kMinimize;
    e.value = minimized ? 1 : 0;
    Schedule(e);
}

void ScheduleClose(uint32_t time) {
    Event e;
    e.time = time;
    e.kind = Event::Kind::kClose;
    Schedule(e);
}

void ScheduleText(uint32_t time, const std::string& utf8) {
    Event e;
    e.time = time;
    e.kind = Event::Kind::kText;
    e.text = utf8;
    Schedule(e);
}

void ScheduleComposition(uint32_t time, const std::string& utf8, int cursor) {
    Event e;
    e.time = time;
    e.kind = Event::Kind::kComposition;
    e.text = utf8;
    e.value = cursor;
    Schedule(e);
}

bool TextInputOn() {
    std::lock_guard lock(S().mutex);
    return S().textInput;
}

// An event leaves the queue before it is delivered, so the one being handled is no longer counted.
size_t PendingEvents() {
    std::lock_guard lock(S().mutex);
    return S().events.size();
}

void SetDesktop(int width, int height, int bitsPerPixel) {
    std::lock_guard lock(S().mutex);
    S().desktop = DesktopMode{width, height, bitsPerPixel};
}

void SetJoystick(bool present, uint32_t bits) {
    std::lock_guard lock(S().mutex);
    S().joystickPresent = present;
    // An absent joystick keeps no bits, so JoystickBits reads 0 whatever the caller passed.
    S().joystickBits = present ? bits : 0;
}

// Refers to the live buffer: the next present overwrites it and Reset empties it, so copy it to
// compare frames.
const std::vector<uint32_t>& LastFrame() { return S().lastFrame; }
uint64_t PresentCount() { return S().presents; }
void SetFrameObserver(std::function<void(const uint32_t*)> observer) { S().observer = std::move(observer); }

void SetInteractiveMessageBoxes(bool on) { S().interactive = on; }
bool InteractiveMessageBoxes() { return S().interactive; }

void QueueMessageBoxAnswer(int answer) {
    std::lock_guard lock(S().mutex);
    S().answers.push_back(answer);
}

// A live list as well; a further message box may reallocate it, so do not hold on to a reference
// to one record.
const std::vector<MessageBoxRecord>& MessageBoxes() { return S().records; }

bool WindowOpen() { return S().open; }
bool WindowFullScreen() { return S().fullScreen; }
bool WindowRaised() { return S().raised; }
POINT WindowPosition() { return S().position; }
std::string WindowTitleUtf8() { return S().title; }
const RECT* CursorClip() { return S().clipped ? &S().clip : nullptr; }

const Cursor* ShownCursorOnScreen() {
    std::lock_guard lock(S().mutex);
    return S().cursor;
}

size_t ShownCursorFrameOnScreen() {
    std::lock_guard lock(S().mutex);
    return S().cursorFrame;
}

uint64_t CursorShows() {
    std::lock_guard lock(S().mutex);
    return S().cursorShows;
}

// Works in three steps with the lock released between them. The backend's own methods, ShowCursor
// for one, take this non-recursive mutex, so calling out while holding it could deadlock.
void Reset() {
    State& s = S();
    {
        std::lock_guard lock(s.mutex);
        s.events.clear();
        s.desktop = DesktopMode{1024, 768, 32};
        s.joystickPresent = false;
        s.joystickBits = 0;
        s.textInput = false;
        s.lastFrame.clear();
        s.presents = 0;
        s.observer = nullptr;
        s.answers.clear();
        s.records.clear();
        s.interactive = false;
        s.raised = false;
        s.clipped = false;
    }
    ResetCursor();
    {
        // Cleared after ResetCursor, so that a cursor change made on the way is forgotten too.
        std::lock_guard lock(s.mutex);
        s.cursor = nullptr;
        s.cursorFrame = 0;
        s.cursorShows = 0;
    }
    WindowSystem::Get().ResetState();
}

}  // namespace headless

namespace {

using headless::Event;
using headless::S;

class HeadlessBackend final : public BackendImpl {
public:
    DesktopMode Desktop() override {
        std::lock_guard lock(S().mutex);
        return S().desktop;
    }

    // Cannot fail. The window starts hidden and unfocused, so the first Show reports the focus.
    bool OpenWindow(const std::string& titleUtf8, int x, int y, bool fullScreen) override {
        auto& s = S();
        s.open = true;
        s.shown = false;
        s.focused = false;
        s.title = titleUtf8;
        s.position = POINT{x, y};
        s.fullScreen = fullScreen;
        return true;
    }
    void CloseWindow() override {
        S().open = false;
        S().shown = false;
        S().focused = false;  // the next window shown gets the focus again
    }
    void SetTitle(const std::string& titleUtf8) override { S().title = titleUtf8; }
    void SetFullScreen(bool fullScreen) override { S().fullScreen = fullScreen; }
    // Focus is reported once per gain: a second Show(true) adds nothing, and neither does hiding
    // and showing again, because hiding leaves focused set.
    void Show(bool visible) override {
        auto& s = S();
        s.shown = visible;
        // A window manager gives a newly shown window the focus.
        if (visible && !s.focused) {
            s.focused = true;
            WindowSystem::Get().ReportFocus(true);
        }
    }
    // Nothing is reported back from here; a minimised state reaches the game only through a
    // scripted kMinimize event.
    void Minimize() override {}
    void Restore() override {}
    void Raise() override { S().raised = true; }
    void SetTextInput(bool on, const RECT&) override {
        std::lock_guard lock(S().mutex);
        S().textInput = on;
    }
    void Move(int x, int y) override { S().position = POINT{x, y}; }
    POINT Position() override { return S().position; }

    // The caller must pass a full image of kScreenWidth * kScreenHeight pixels. It is copied, and
    // the count raised, before the observer runs, so an observer may already read LastFrame and
    // PresentCount.
    void Present(const uint32_t* pixels) override {
        auto& s = S();
        s.lastFrame.assign(pixels, pixels + size_t(kScreenWidth) * kScreenHeight);
        ++s.presents;
        if (s.observer) s.observer(pixels);
    }
    bool RateLimitsPresents() const override { return false; }
    // Its boxes are answered from the queue, or drawn and answered by scripted input.
    bool ShowsWindows() override { return true; }

    void ShowCursor(const Cursor* cursor, size_t frame) override {
        std::lock_guard lock(S().mutex);
        S().cursor = cursor;
        S().cursorFrame = frame;
        // Null takes the cursor away and does not count as setting one.
        if (cursor) ++S().cursorShows;
    }

    // Delivers every due event in order. The time is read anew on each turn, so an event that a
    // handler schedules for the present moment goes out in the same pump.
    void Pump(bool) override {
        TickCursor(NowMs());
        auto& s = S();
        for (;;) {
            Event e;
            {
                std::lock_guard lock(s.mutex);
                // The front event is the earliest, so if it is still ahead nothing else is due. At
                // time 100 an event for 150 gives -50 and stops the loop; one for 100 gives 0 and
                // is delivered.
                if (s.events.empty() || TimeDiff(NowMs(), s.events.front().time) < 0) return;
                e = s.events.front();
                s.events.pop_front();
            }
            // Delivered without the lock, because a handler may schedule events or call backend
            // methods that take it.
            Deliver(e);
        }
    }

    // Waits for the timeout or the next scripted event, whichever is sooner, and delivers nothing
    // itself; that is left to Pump.
    void Wait(uint32_t timeoutMs) override {
        auto& s = S();
        const uint32_t now = NowMs();
        uint32_t wait = timeoutMs;
        {
            std::lock_guard lock(s.mutex);
            if (!s.events.empty()) {
                const int32_t until = TimeDiff(s.events.front().time, now);
                // With a timeout of 50, an event 20 ms ahead gives 20, one 500 ms ahead gives 50
                // and an overdue one gives 0. The timeout must fit in an int32_t, since clamp
                // needs an upper bound that is not below 0.
                wait = uint32_t(std::clamp<int32_t>(until, 0, int32_t(timeoutMs)));
            }
        }
        // No thread blocks on the condition here, so the woken flag is neither looked at nor
        // cleared.
        if (IsManualClockActive()) {
            SleepMs(wait);
            return;
        }
        std::unique_lock lock(s.mutex);
        // The lock was dropped since the timeout was computed. The predicate catches a wake from
        // that gap and also ignores spurious wake-ups.
        s.wake.wait_for(lock, std::chrono::milliseconds(wait), [&] { return s.woken; });
        s.woken = false;
    }

    void Wake() override {
        {
            std::lock_guard lock(S().mutex);
            S().woken = true;
        }
        S().wake.notify_all();
    }

    void SetCapture(bool) override {}
    void ClipCursor(const RECT* logical) override {
        S().clipped = logical != nullptr;
        if (logical) S().clip = *logical;
    }
    void WarpCursor(int, int) override {}
    // False tells the caller there is no pointer position, and the output is left untouched.
    bool QueryCursor(POINT*) override { return false; }
    uint32_t JoystickBits() override {
        std::lock_guard lock(S().mutex);
        return S().joystickBits;
    }
    bool HasJoystick() override {
        std::lock_guard lock(S().mutex);
        return S().joystickPresent;
    }

    // Takes the front answer from the queue or falls back to DefaultAnswer, and records the box
    // either way.
    std::optional<int> AnswerMessageBox(std::string_view textCp932, std::string_view captionCp932,
                                        unsigned flags) override {
        auto& s = S();
        headless::MessageBoxRecord r;
        r.textCp932 = std::string(textCp932);
        r.captionCp932 = std::string(captionCp932);
        r.flags = flags;
        // No answer is known yet: the record keeps answer 0 and defaultAnswer false, and the empty
        // result leaves the box to be drawn and answered through scripted input.
        if (s.interactive) {
            s.records.push_back(r);
            return std::nullopt;
        }
        {
            std::lock_guard lock(s.mutex);
            if (s.answers.empty()) {
                r.answer = headless::DefaultAnswer(flags);
                r.defaultAnswer = true;
            } else {
                r.answer = s.answers.front();
                s.answers.pop_front();
            }
        }
        s.records.push_back(r);
        return r.answer;
    }

private:
    static void Deliver(const Event& e) {
        WindowSystem& ws = WindowSystem::Get();
        const POINT pt{e.x, e.y};
        switch (e.kind) {
            // The last argument marks key repeats, so scripted keys always count as fresh presses.
            case Event::Kind::kKeyDown: ws.ReportKey(e.vk, true, false); break;
            case Event::Kind::kKeyUp: ws.ReportKey(e.vk, false, false); break;
            case Event::Kind::kMouseMove: ws.ReportMouseMove(pt); break;
            case Event::Kind::kButtonDown: ws.ReportButton(e.button, true, pt); break;
            case Event::Kind::kButtonUp: ws.ReportButton(e.button, false, pt); break;
            case Event::Kind::kWheel: ws.ReportWheel(e.delta, pt); break;
            case Event::Kind::kFocus:
                // Kept in step with the script: after a scripted loss, the next Show(true) reports
                // the focus again.
                S().focused = e.value != 0;
                ws.ReportFocus(e.value != 0);
                break;
            case Event::Kind::kMinimize: ws.ReportMinimized(e.value != 0); break;
            case Event::Kind::kClose: ws.ReportClose(); break;
            case Event::Kind::kText: ws.ReportText(e.text); break;
            case Event::Kind::kComposition: ws.ReportComposition(e.text, e.value); break;
        }
    }
};

}  // namespace

std::unique_ptr<BackendImpl> MakeHeadlessBackend() { return std::make_unique<HeadlessBackend>(); }

}  // namespace plat
