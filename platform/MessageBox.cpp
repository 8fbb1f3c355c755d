// The in-window message box: a small window-like panel drawn over the picture,
// with the classic grey face, a caption bar and push buttons.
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
#include "res/AppText.h"
#include "res/PlatformText.h"

namespace plat {
namespace {

constexpr uint32_t kFace = 0xC0C0C0;
constexpr uint32_t kLight = 0xFFFFFF;
constexpr uint32_t kShadow = 0x808080;
constexpr uint32_t kDark = 0x000000;
constexpr uint32_t kCaption = 0x000080;
constexpr uint32_t kCaptionText = 0xFFFFFF;
constexpr uint32_t kText = 0x000000;

constexpr int kFontCell = 14;
constexpr int kCharWidth = kFontCell / 2;  // the game's fixed-pitch rule
constexpr int kCaptionHeight = 20;
constexpr int kPadding = 14;
constexpr int kLineGap = 4;
constexpr int kButtonWidth = 84;
constexpr int kButtonHeight = 24;
constexpr int kButtonGap = 10;
constexpr int kMaxTextWidth = kScreenWidth - 80;

struct Button {
    int answer;
    const char* labelUtf8;
    RECT rect;
};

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

class MessageBoxUi final : public Overlay {
public:
    MessageBoxUi(std::string_view text, std::string_view caption, unsigned flags)
        : caption_(caption), lines_(WrapLines(text)) {
        switch (flags & MB_TYPEMASK) {
            case MB_YESNO:
                buttons_ = {{IDYES, res::kButtonYes, {}}, {IDNO, res::kButtonNo, {}}};
                cancel_ = IDNO;
                break;
            case MB_OKCANCEL:
                buttons_ = {{IDOK, res::kButtonOk, {}}, {IDCANCEL, res::kButtonCancel, {}}};
                cancel_ = IDCANCEL;
                break;
            default:
                buttons_ = {{IDOK, res::kButtonOk, {}}};
                cancel_ = IDOK;
                break;
        }
        focus_ = ((flags & MB_DEFMASK) == MB_DEFBUTTON2 && buttons_.size() > 1) ? 1 : 0;
        FontSpec spec;
        spec.height = kFontCell;
        spec.faceName = plat::Sjis(res::app::kFontGothic);
        font_ = CreateFont(spec);
        Layout();
    }

    RECT Bounds() const override { return bounds_; }
    bool Answered() const { return answer_ != 0; }
    int Answer() const { return answer_; }
    int CancelAnswer() const { return cancel_; }

    // Returns true when the look changed.
    bool OnInput(const MSG& m) {
        const POINT pt = PointFromLParam(m.lParam);
        switch (m.message) {
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN:
                if (m.wParam == WPARAM(VK_RETURN)) {
                    // Enter counts only for a press that began inside this box: one
                    // already held when it opened never answers it.
                    if (enterReleasedHere_) enterPressedHere_ = true;
                    return false;
                }
                return OnKey(int(m.wParam));
            case WM_KEYUP:
            case WM_SYSKEYUP:
                if (m.wParam != WPARAM(VK_RETURN)) return false;
                enterReleasedHere_ = true;
                if (!enterPressedHere_) return false;
                enterPressedHere_ = false;
                return OnKey(VK_RETURN);
            case WM_LBUTTONDOWN:
                pressed_ = HitButton(pt);
                if (pressed_ >= 0) {
                    focus_ = pressed_;
                    WindowSystem::Get().SetCapture(m.window);
                }
                return true;
            case WM_LBUTTONUP: {
                // A mouse release in between makes the Enter press not count.
                enterPressedHere_ = false;
                enterReleasedHere_ = GetKeyState(VK_RETURN) >= 0;
                const int hit = HitButton(pt);
                if (pressed_ >= 0 && hit == pressed_) answer_ = buttons_[size_t(hit)].answer;
                pressed_ = -1;
                if (WindowSystem::Get().Capture() == m.window) WindowSystem::Get().SetCapture(nullptr);
                return true;
            }
            default: return false;
        }
    }

    void Draw(WindowImage img) override {
        FillRect(img, bounds_, kFace);
        Frame(img, bounds_, kLight, kDark);
        Frame(img, Inset(bounds_, 1), kFace, kShadow);
        const RECT cap{bounds_.left + 3, bounds_.top + 3, bounds_.right - 3,
                       bounds_.top + 3 + kCaptionHeight};
        FillRect(img, cap, kCaption);
        DrawText(img, cap.left + 4, cap.top + (kCaptionHeight - kFontCell) / 2, caption_, kCaptionText);
        int y = cap.bottom + kPadding;
        for (const std::string& line : lines_) {
            DrawText(img, bounds_.left + kPadding, y, line, kText);
            y += kFontCell + kLineGap;
        }
        for (size_t i = 0; i < buttons_.size(); ++i)
            DrawButton(img, buttons_[i], int(i) == focus_, int(i) == pressed_);
    }

private:
    bool OnKey(int vk) {
        const int count = int(buttons_.size());
        switch (vk) {
            case VK_RETURN:
            case VK_SPACE: answer_ = buttons_[size_t(focus_)].answer; return true;
            case VK_ESCAPE: answer_ = cancel_; return true;
            case VK_TAB:
            case VK_RIGHT:
            case VK_DOWN: focus_ = (focus_ + 1) % count; return true;
            case VK_LEFT:
            case VK_UP: focus_ = (focus_ + count - 1) % count; return true;
            default:
                for (const Button& b : buttons_) {
                    if ((vk == 'Y' && b.answer == IDYES) || (vk == 'N' && b.answer == IDNO)) {
                        answer_ = b.answer;
                        return true;
                    }
                }
                return false;
        }
    }

    void Layout() {
        int textWidth = TextWidth(caption_) + 8;
        for (const std::string& line : lines_) textWidth = std::max(textWidth, TextWidth(line));
        const int count = int(buttons_.size());
        const int buttonsWidth = count * kButtonWidth + (count - 1) * kButtonGap;
        const int inner = std::max({textWidth, buttonsWidth, 200});
        const int width = inner + 2 * kPadding + 6;
        const int textHeight = int(lines_.size()) * (kFontCell + kLineGap) - kLineGap;
        const int height =
            3 + kCaptionHeight + kPadding + textHeight + kPadding + kButtonHeight + kPadding + 3;
        bounds_.left = (kScreenWidth - width) / 2;
        bounds_.top = std::max(0, (kScreenHeight - height) / 2);
        bounds_.right = bounds_.left + width;
        bounds_.bottom = std::min(kScreenHeight, bounds_.top + height);
        int x = bounds_.left + (width - buttonsWidth) / 2;
        const int y = bounds_.bottom - 3 - kPadding - kButtonHeight;
        for (Button& b : buttons_) {
            b.rect = RECT{x, y, x + kButtonWidth, y + kButtonHeight};
            x += kButtonWidth + kButtonGap;
        }
    }

    int HitButton(POINT pt) const {
        for (size_t i = 0; i < buttons_.size(); ++i)
            if (buttons_[i].rect.Contains(pt.x, pt.y)) return int(i);
        return -1;
    }

    static RECT Inset(const RECT& r, int d) { return RECT{r.left + d, r.top + d, r.right - d, r.bottom - d}; }

    static void FillRect(WindowImage img, const RECT& r, uint32_t colour) {
        const int l = std::max(r.left, 0), t = std::max(r.top, 0);
        const int rr = std::min(r.right, img.width), b = std::min(r.bottom, img.height);
        for (int y = t; y < b; ++y)
            std::fill(img.pixels + y * img.stride + l, img.pixels + y * img.stride + rr, colour);
    }

    // A one-pixel 3D edge: `topLeft` on the top and left, `bottomRight` opposite.
    static void Frame(WindowImage img, const RECT& r, uint32_t topLeft, uint32_t bottomRight) {
        FillRect(img, RECT{r.left, r.top, r.right, r.top + 1}, topLeft);
        FillRect(img, RECT{r.left, r.top, r.left + 1, r.bottom}, topLeft);
        FillRect(img, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
        FillRect(img, RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
    }

    void DrawButton(WindowImage img, const Button& b, bool focused, bool pressed) {
        RECT r = b.rect;
        FillRect(img, r, kFace);
        if (focused) {
            // The default button's black outline.
            Frame(img, r, kDark, kDark);
            r = Inset(r, 1);
        }
        if (pressed) {
            Frame(img, r, kShadow, kShadow);
        } else {
            Frame(img, r, kLight, kDark);
            Frame(img, Inset(r, 1), kFace, kShadow);
        }
        const std::string& label = plat::Sjis(b.labelUtf8);
        const int shift = pressed ? 1 : 0;
        DrawText(img, b.rect.left + (kButtonWidth - TextWidth(label)) / 2 + shift,
                 b.rect.top + (kButtonHeight - kFontCell) / 2 + shift, label, kText);
    }

    void DrawText(WindowImage img, int x, int y, std::string_view cp932, uint32_t colour) {
        if (!font_) return;  // no face on this machine: the box still answers
        for (size_t i = 0; i < cp932.size();) {
            const int n = Cp932CharBytes(cp932.data() + i, int(cp932.size() - i));
            const uint16_t code = n == 2 ? uint16_t((uint8_t(cp932[i]) << 8) | uint8_t(cp932[i + 1]))
                                         : uint16_t(uint8_t(cp932[i]));
            const char32_t ch = Cp932CharToUnicode(code);
            if (ch) {
                const Glyph& g = font_->GetGlyph(ch);
                for (int gy = 0; gy < g.height; ++gy) {
                    const int py = y + g.top + gy;
                    if (py < 0 || py >= img.height) continue;
                    for (int gx = 0; gx < g.width; ++gx) {
                        const int px = x + g.left + gx;
                        if (px < 0 || px >= img.width) continue;
                        if (g.coverage[size_t(gy) * size_t(g.width) + size_t(gx)])
                            img.pixels[py * img.stride + px] = colour;
                    }
                }
            }
            x += n * kCharWidth;
            i += size_t(n);
        }
    }

    std::string caption_;
    std::vector<std::string> lines_;
    std::vector<Button> buttons_;
    int cancel_ = IDOK;
    int focus_ = 0;
    int pressed_ = -1;
    int answer_ = 0;
    // Enter presses the default button on its release, and only when it was seen
    // up inside this box before it went down.
    bool enterReleasedHere_ = GetKeyState(VK_RETURN) >= 0;
    bool enterPressedHere_ = false;
    RECT bounds_;
    std::unique_ptr<Font> font_;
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
    ws.PushOverlay(&ui);
    ws.DrawOverlays();
    ws.RequestPresent();

    int answer = 0;
    std::vector<WindowSystem::Entry> held;
    while (answer == 0) {
        ws.PumpBackend(false);
        WindowSystem::Entry e;
        if (!ws.Take(&e)) {
            ws.FlushPresentIfDue();
            ws.WaitForWork(5 * kIdleWaitMs);
            continue;
        }
        if (e.quit) {
            // A termination signal: the box gives way, the quit goes on to the loop.
            held.push_back(e);
            answer = ui.CancelAnswer();
        } else if (e.msg.window == host && e.msg.message == WM_CLOSE) {
            answer = ui.CancelAnswer();  // closing the box's window is Esc
        } else if (e.fromInput && e.msg.window == host) {
            ws.ApplyInput(e);
            if (ui.OnInput(e.msg)) {
                ws.DrawOverlays();
                ws.RequestPresent();
            }
            if (ui.Answered()) answer = ui.Answer();
        } else {
            held.push_back(e);
        }
    }
    ws.PopOverlay(&ui);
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
    ws.PushOverlay(&ui);
    ws.DrawOverlays();
    ws.RequestPresent();
    const bool finished = RunModalLoop(
        owner,
        [&](const MSG& m) {
            if (ui.OnInput(m) && !ui.Answered()) {
                ws.DrawOverlays();
                ws.RequestPresent();
            }
        },
        [&] { return ui.Answered(); });
    ws.PopOverlay(&ui);
    // Give the picture under the box back.
    if (owner->HasWindow()) {
        const RECT r = ui.Bounds();
        owner->InvalidateAndUpdate(&r);
        ws.FlushPresent();
    }
    return finished ? ui.Answer() : ui.CancelAnswer();
}

}  // namespace plat
