// A dialog: a window-like panel drawn over the game's picture, with the classic grey
// face and a caption bar, holding controls (its own panel and, for a property sheet,
// the active page's). DoModal runs it in a nested modal loop over the game window
// (no idle passes), and the toolkit draws it into the window image after the game's
// picture, in the SDL and the headless backend alike.
//
// The keyboard, as the system's dialog manager has it:
// - Tab and Shift+Tab walk the controls that are tab stops (enabled, visible, style
//   kTabStop; a radio group is reached at its checked button).
// - The arrow keys move inside a group (a kGroup control starts one; radio buttons
//   are checked as the focus reaches them), or move a focused slider by its line
//   size; Page Up/Down by its page size, Home/End to its ends.
// - Space presses the focused push button, check box or radio button on its release.
// - Enter presses the focused push button, else the default one (style kDefault),
//   on the release of a press that began inside the dialog: a key held as the
//   dialog opens never answers it, and a mouse release in between cancels the press.
// - Esc cancels (OnCancel) at once; so do closing the game window's dialog and a
//   WM_QUIT, which then goes on to the outer loop.
// The mouse: a push button, check box or radio button acts on the release over the
// control it was pressed on; a slider follows its thumb, a press beside the thumb
// moves it a page towards the pointer; the wheel over a slider moves it a line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Types.h"
#include "platform/ui/Panel.h"

namespace plat {
class Window;
struct MSG;
}  // namespace plat

namespace plat::ui {

class Dialog : public Panel {
public:
    static constexpr int kFrame = 3;           // the window edge
    static constexpr int kCaptionHeight = 20;  // the caption bar

    explicit Dialog(std::string_view captionCp932);
    ~Dialog() override;

    const std::string& Caption() const { return caption_; }
    const std::string& CaptionUtf8() const { return captionUtf8_; }
    void SetCaption(std::string_view captionCp932);

    // The whole dialog on the screen, edge and caption included.
    const RECT& Bounds() const { return bounds_; }
    // Sizes the dialog for a client area of `client` pixels and centres it on the
    // screen; the client area's origin follows.
    void CenterClient(SIZE client);
    SIZE ClientSize() const;

    // Runs the dialog modally over `owner` (normally the game window; may be null)
    // and returns the result given to EndDialog, or the cancel result when a
    // WM_QUIT ended it.
    virtual int DoModal(Window* owner);
    void EndDialog(int result);
    bool IsEnded() const { return ended_; }
    int Result() const { return result_; }
    // The answer of Esc, of closing and of a quit, when OnCancel is not overridden.
    void SetCancelResult(int result) { cancelResult_ = result; }
    int CancelResult() const { return cancelResult_; }

    // Focus: a control of one of Panels(), or null.
    Control* GetFocus() const { return focus_; }
    void SetFocus(Control* control);
    // Panels in focus and drawing order; the dialog's own panel by default.
    virtual std::vector<Panel*> Panels();
    Panel* PanelOf(const Control* control);
    // The push button Enter presses when no push button has the focus.
    Control* DefaultButton();

    // What the player does, also used by the toolkit and the scripted driver:
    // presses a push button, check box or radio button (an auto control changes its
    // state first), or moves a slider; the control's panel hears of it.
    void Press(Control& control);
    void Scroll(Control& slider, int pos);

    // Called once before the dialog is first drawn.
    virtual void OnInitDialog() {}
    // Esc, closing and quitting. The default ends with the cancel result.
    virtual void OnCancel() { EndDialog(cancelResult_); }
    // A key the standard rules below do not take (before them); true when used.
    virtual bool OnKeyDown(int vk) { return false; }
    // Any input message before the toolkit's own handling: the dialog's edit fields
    // and owner-drawn controls take theirs here (true: taken, the look may change).
    virtual bool OnInput(const MSG& msg) { return false; }
    // The tab strip of the dialog (sheets): the player picked item `item`.
    virtual void OnSelectTab(Control& tabs, int item) {}
    // Ctrl+Tab (+1) and Ctrl+Shift+Tab (-1), Ctrl+Page Down/Up: the next page.
    virtual void OnNextPage(int step) {}
    // The dialog's own push buttons: IDOK → EndDialog(IDOK), IDCANCEL → OnCancel,
    // others end the dialog with their id.
    void OnClicked(Control& control) override;

    // Input from the modal loop (the toolkit calls these): true when the look may
    // have changed.
    bool HandleKey(const MSG& msg);
    bool HandleWheel(const MSG& msg);
    void NoteMouseRelease();
    // Forgets keys pressed before the dialog opened (the toolkit calls it on opening).
    void ResetInput();
    // The focus walk, public for the tests of the toolkit.
    void MoveFocus(int step);
    void MoveInGroup(int step);

    // The toolkit's book-keeping.
    bool IsInitialised() const { return initialised_; }
    void MarkInitialised() { initialised_ = true; }

protected:
    void SetBounds(const RECT& bounds);

private:
    std::vector<Control*> TabStops();
    std::vector<Control*> GroupOf(Control* control);
    bool SliderKey(Control& slider, int vk);

    std::string caption_;
    std::string captionUtf8_;
    RECT bounds_;
    Control* focus_ = nullptr;
    Control* spacePressed_ = nullptr;
    int result_ = 0;
    int cancelResult_ = IDCANCEL;
    bool ended_ = false;
    bool initialised_ = false;
    // Enter presses on its release, and only when it was seen up inside this
    // dialog before it went down.
    bool enterReleasedHere_ = true;
    bool enterPressedHere_ = false;
};

}  // namespace plat::ui
