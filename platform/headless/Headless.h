// The headless backend: no window system. Input is scripted at given times, the
// window image is recorded at each present, message boxes are answered from a
// queue and their texts kept, and the desktop is whatever the test says.
//
// Select it with plat::UseHeadlessBackend() before the first window or desktop
// query, or by running with TALELOOM_HEADLESS=1. With a ManualClock installed the
// loop's waits advance the manual clock (to the next scripted event at the most),
// so runs are deterministic.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Display.h"
#include "platform/Types.h"

namespace plat {
class Cursor;
}

namespace plat::headless {

// A scripted input event, delivered once NowMs() reaches `time`.
struct Event {
    enum class Kind {
        kKeyDown,      // vk
        kKeyUp,        // vk
        kMouseMove,    // x, y (logical)
        kButtonDown,   // button 0 left, 1 right, 2 middle; x, y
        kButtonUp,     // button; x, y
        kWheel,        // delta (+120: away from the player); x, y
        kFocus,        // value 1 gained, 0 lost
        kMinimize,     // value 1 minimised, 0 restored
        kClose,        // the player closes the window
        kText,         // text typed (UTF-8 in `text`), as committed by an input method
        kComposition,  // the input method's composition: `text`, cursor at `value` bytes
    };
    uint32_t time = 0;
    Kind kind = Kind::kKeyDown;
    int vk = 0;
    int button = 0;
    int x = 0;
    int y = 0;
    int delta = 0;
    int value = 0;
    std::string text;
};

// Events at the same time keep their order.
void Schedule(const Event& event);
void ScheduleKey(uint32_t time, int vk, bool down);
void ScheduleClick(uint32_t time, int button, int x, int y, bool down);
void ScheduleMove(uint32_t time, int x, int y);
void ScheduleFocus(uint32_t time, bool gained);
void ScheduleMinimize(uint32_t time, bool minimized);
void ScheduleClose(uint32_t time);
// Text typed into the edit field that has the focus (UTF-8), and the composition an
// input method shows before it commits (an empty text ends it).
void ScheduleText(uint32_t time, const std::string& utf8);
void ScheduleComposition(uint32_t time, const std::string& utf8, int cursor);
// Whether an edit field asked for text input, and where its caret is.
bool TextInputOn();
size_t PendingEvents();

// The desktop the display checks see (default 1024x768, 32 bits).
void SetDesktop(int width, int height, int bitsPerPixel);
void SetJoystick(bool present, uint32_t bits);

// Frames: the image as of the last present, the number of presents, and an
// observer called with the image at each present.
const std::vector<uint32_t>& LastFrame();
uint64_t PresentCount();
void SetFrameObserver(std::function<void(const uint32_t* pixels)> observer);

// Message boxes: answers are taken from the front of the queue; an empty queue
// answers the default button (recorded as such).
void QueueMessageBoxAnswer(int answer);
struct MessageBoxRecord {
    std::string textCp932;
    std::string captionCp932;
    unsigned flags = 0;
    int answer = 0;
    bool defaultAnswer = false;  // the queue was empty
};
const std::vector<MessageBoxRecord>& MessageBoxes();
// On: message boxes are drawn in the window and answered by the scripted input
// (still recorded, with defaultAnswer false), to test the box itself.
void SetInteractiveMessageBoxes(bool on);
bool InteractiveMessageBoxes();

// Window state as the window system sees it.
bool WindowOpen();
bool WindowFullScreen();
bool WindowRaised();  // a raise happened since the last Reset
POINT WindowPosition();
std::string WindowTitleUtf8();
const RECT* CursorClip();  // null when free
// The cursor the window shows (platform/Cursor.h), the frame of it on screen, and
// how many times a cursor was set; null before the first.
const Cursor* ShownCursorOnScreen();
size_t ShownCursorFrameOnScreen();
uint64_t CursorShows();

// Forgets scripted events, frames, answers, records and the window state (between
// tests).
void Reset();

}  // namespace plat::headless
