// The in-window message box: a dialog of the toolkit (platform/ui) with the caption,
// the text and the push buttons, laid out by the text's bytes as the game measures
// its fixed-pitch text.
#include "platform/MessageBox.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/App.h"
#include "platform/Input.h"
#include "platform/Sjis.h"
#include "platform/TextCodec.h"
#include "platform/WindowSystem.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Toolkit.h"
#include "res/PlatformText.h"

namespace plat {
namespace {

constexpr int kFontCell = 14;
constexpr int kCharWidth = kFontCell / 2;  // the game's fixed-pitch rule
constexpr int kPadding = 14;
constexpr int kLineGap = 4;
constexpr int kButtonWidth = 84;
constexpr int kButtonHeight = 24;
constexpr int kButtonGap = 10;
constexpr int kMaxTextWidth = kScreenWidth - 80;

int TextWidth(std::string_view cp932) { return int(cp932.size()) * kCharWidth; }

// Splits at '\n' and wraps lines wider than the box allows, never inside a
// two-byte character.
std::vector<std::string> WrapLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '\r') {
            ++i;
            continue;
        }
        if (text[i] == '\n') {
            lines.push_back(line);
            line.clear();
            ++i;
            continue;
        }
        const int n = Cp932CharBytes(text.data() + i, int(text.size() - i));
        if (TextWidth(line) + n * kCharWidth > kMaxTextWidth) {
            lines.push_back(line);
            line.clear();
        }
        line.append(text.substr(i, size_t(n)));
        i += size_t(n);
    }
    lines.push_back(line);
    return lines;
}

class MessageBoxUi final : public ui::Dialog {
public:
    MessageBoxUi(std::string_view text, std::string_view caption, unsigned flags) : Dialog(caption) {
        struct Button {
            int answer;
            const char* labelUtf8;
        };
        std::vector<Button> buttons;
        switch (flags & MB_TYPEMASK) {
            case MB_YESNO:
                buttons = {{IDYES, res::kButtonYes}, {IDNO, res::kButtonNo}};
                SetCancelResult(IDNO);
                break;
            case MB_OKCANCEL:
                buttons = {{IDOK, res::kButtonOk}, {IDCANCEL, res::kButtonCancel}};
                SetCancelResult(IDCANCEL);
                break;
            default:
                buttons = {{IDOK, res::kButtonOk}};
                SetCancelResult(IDOK);
                break;
        }
        const size_t focus = ((flags & MB_DEFMASK) == MB_DEFBUTTON2 && buttons.size() > 1) ? 1 : 0;

        const std::vector<std::string> lines = WrapLines(text);
        int textWidth = TextWidth(caption) + 8;
        for (const std::string& line : lines) textWidth = std::max(textWidth, TextWidth(line));
        const int count = int(buttons.size());
        const int buttonsWidth = count * kButtonWidth + (count - 1) * kButtonGap;
        const int inner = std::max({textWidth, buttonsWidth, 200});
        const int textHeight = int(lines.size()) * (kFontCell + kLineGap) - kLineGap;
        CenterClient(SIZE{inner + 2 * kPadding, kPadding + textHeight + kPadding + kButtonHeight + kPadding});
        const SIZE client = ClientSize();
        int y = kPadding;
        for (const std::string& line : lines) {
            Add(ui::Kind::kStatic, -1, line,
                RECT{kPadding, y, client.cx - kPadding + kCharWidth, y + kFontCell});
            y += kFontCell + kLineGap;
        }
        int x = (client.cx - buttonsWidth) / 2;
        const int by = client.cy - kPadding - kButtonHeight;
        for (size_t i = 0; i < buttons.size(); ++i) {
            ui::Control& b = Add(ui::Kind::kPushButton, buttons[i].answer, Sjis(buttons[i].labelUtf8),
                                 RECT{x, by, x + kButtonWidth, by + kButtonHeight},
                                 ui::kTabStop | (i == 0 ? ui::kGroup : 0) | (i == focus ? ui::kDefault : 0));
            if (i == focus) SetFocus(&b);
            x += kButtonWidth + kButtonGap;
        }
    }

    // Y and N answer Yes and No where the box has them.
    bool OnKeyDown(int vk) override {
        if (vk != 'Y' && vk != 'N') return false;
        const int answer = vk == 'Y' ? IDYES : IDNO;
        if (!Find(answer)) return false;
        EndDialog(answer);
        return true;
    }
};

int DefaultAnswer(unsigned flags) {
    switch (flags & MB_TYPEMASK) {
        case MB_YESNO: return (flags & MB_DEFMASK) == MB_DEFBUTTON2 ? IDNO : IDYES;
        case MB_OKCANCEL: return (flags & MB_DEFMASK) == MB_DEFBUTTON2 ? IDCANCEL : IDOK;
        default: return IDOK;
    }
}

// A message while the game window is not on screen: before it exists (the colour
// check) or while its creation asks (no sound device, a missing file). The box is
// drawn with our own face in the game window, shown for the time of the box, or
// in a window of its own when there is none yet, so it is legible, answers the
// keyboard and the mouse and ends on a signal like every other wait. Nothing is
// dispatched meanwhile: the half-made game window hears of the events (focus,
// activation) once the box is gone, in their order.
int ShowWithoutGameWindow(std::string_view text, std::string_view caption, unsigned flags) {
    WindowSystem& ws = WindowSystem::Get();
    BackendImpl& backend = ws.Backend();
    // Nobody would see it: the text is on stderr already; the default answers.
    if (!backend.ShowsWindows()) return DefaultAnswer(flags);
    Window* const previousTop = ws.TopLevel();
    std::unique_ptr<Window> own;
    Window* host = previousTop;
    const bool borrowed = previousTop && previousTop->HasWindow();
    if (borrowed) {
        backend.Show(true);
    } else {
        own = std::make_unique<Window>();
        const DesktopMode desk = backend.Desktop();
        const int x = std::max(0, (desk.width - kScreenWidth) / 2);
        const int y = std::max(0, (desk.height - kScreenHeight) / 2);
        // No display at all: the text is on stderr already; the default answers.
        if (!own->Create(caption, x, y, false, true)) {
            if (previousTop && ws.IsAlive(previousTop)) ws.SetTopLevel(previousTop);
            return DefaultAnswer(flags);
        }
        host = own.get();
    }
    backend.Raise();

    const WindowImage image = ws.Image();
    const std::vector<uint32_t> saved(image.pixels,
                                      image.pixels + size_t(image.stride) * size_t(image.height));
    std::fill(image.pixels, image.pixels + saved.size(), 0u);
    MessageBoxUi ui(text, caption, flags);
    int answer = 0;
    std::vector<WindowSystem::Entry> held;
    {
        // Nothing paints this window: the box is drawn over black.
        ui::Session session(ui, [&](const RECT&) {
            std::fill(image.pixels, image.pixels + saved.size(), 0u);
            ws.DrawOverlays();
            ws.RequestPresent();
        });
        while (answer == 0) {
            if (ui.IsEnded()) {
                answer = ui.Result();
                break;
            }
            ws.PumpBackend(false);
            WindowSystem::Entry e;
            if (!ws.Take(&e)) {
                if (ui::RunIdle(ui)) continue;
                ws.FlushPresentIfDue();
                if (!ui.IsEnded()) ws.WaitForWork(5 * kIdleWaitMs);
                continue;
            }
            if (e.quit) {
                // A termination signal: the box gives way, the quit goes on to the loop.
                held.push_back(e);
                answer = ui.CancelResult();
            } else if (e.msg.window == host && e.msg.message == WM_CLOSE) {
                answer = ui.CancelResult();  // closing the box's window is Esc
            } else if (e.fromInput && e.msg.window == host) {
                ws.ApplyInput(e);
                session.Input(e.msg);
            } else {
                held.push_back(e);
            }
        }
    }
    std::copy(saved.begin(), saved.end(), image.pixels);
    if (ws.Capture() == host) ws.SetCapture(nullptr);
    if (borrowed) {
        backend.Show(false);
    } else {
        own.reset();
        if (previousTop && ws.IsAlive(previousTop)) ws.SetTopLevel(previousTop);
    }
    for (const WindowSystem::Entry& e : held) {
        if (e.quit) {
            ws.PostQuit(e.quitCode);
        } else {
            // Messages for the box's own window die with it.
            ws.Post(e.msg.window, e.msg.message, e.msg.wParam, e.msg.lParam, e.fromInput, e.specificVk);
        }
    }
    return answer;
}

}  // namespace

int MessageBox(std::string_view textCp932, std::string_view captionCp932, unsigned flags) {
    // Every message is also written to stderr: it stays readable in a log, where no
    // font draws the box, and in runs without a window.
    std::fprintf(stderr, "%s: %s\n", Cp932ToUtf8(captionCp932).c_str(), Cp932ToUtf8(textCp932).c_str());
    std::fflush(stderr);
    WindowSystem& ws = WindowSystem::Get();
    BackendImpl& backend = ws.Backend();
    if (auto answer = backend.AnswerMessageBox(textCp932, captionCp932, flags)) return *answer;

    Window* owner = ws.TopLevel();
    if (!owner || !owner->HasWindow() || !owner->IsWindowVisible())
        return ShowWithoutGameWindow(textCp932, captionCp932, flags);

    MessageBoxUi ui(textCp932, captionCp932, flags);
    return ui.DoModal(owner);
}

}  // namespace plat
