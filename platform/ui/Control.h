// One control of a dialog: a group box, a static text, a push button, a check box, a
// radio button, a slider (trackbar) or a tab strip. A control is plain state: its
// kind, id, text (CP932), rectangle, style, enabled and visible flags, check state
// and slider range and position. The toolkit draws it and changes it on input;
// the dialog's code reads and sets it as it would a window's control.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Types.h"

namespace plat::ui {

// kEdit and kOwnerDraw take the focus like the others; their dialog draws them and
// handles their input (Dialog::OnInput).
enum class Kind : uint8_t {
    kGroupBox,
    kStatic,
    kPushButton,
    kCheckBox,
    kRadio,
    kSlider,
    kTabs,
    kEdit,
    kOwnerDraw
};

// Style bits, after the window styles they stand for.
inline constexpr uint32_t kTabStop = 1u << 0;      // reached by Tab
inline constexpr uint32_t kGroup = 1u << 1;        // starts a group (radio buttons, arrow keys)
inline constexpr uint32_t kAlignRight = 1u << 2;   // static text: right-aligned
inline constexpr uint32_t kAlignCenter = 1u << 3;  // static text: centred
inline constexpr uint32_t kDefault = 1u << 4;      // the push button Enter presses
inline constexpr uint32_t kTicks = 1u << 5;        // slider: a tick mark every tick step
inline constexpr uint32_t kAutoCheck = 1u << 6;    // check box / radio button: a click changes the state
inline constexpr uint32_t kRaisedFrame = 1u << 7;  // group box: a raised frame without caption (a page's)

class Control {
public:
    Control(Kind kind, int id, std::string_view textCp932, const RECT& rect, uint32_t style);

    Kind GetKind() const { return kind_; }
    int Id() const { return id_; }
    uint32_t Style() const { return style_; }
    void SetStyle(uint32_t style) { style_ = style; }
    bool HasStyle(uint32_t bits) const { return (style_ & bits) == bits; }

    // CP932, as the game keeps its texts; Utf8() is what is drawn.
    const std::string& Text() const { return text_; }
    const std::string& Utf8() const { return utf8_; }
    void SetText(std::string_view textCp932);

    // Pixels, relative to the top-left of the client area of the panel holding it.
    const RECT& Rect() const { return rect_; }
    void SetRect(const RECT& rect) { rect_ = rect; }
    void Offset(int dx, int dy);

    bool IsEnabled() const { return enabled_; }
    void Enable(bool enable) { enabled_ = enable; }
    bool IsVisible() const { return visible_; }
    void Show(bool show) { visible_ = show; }
    // Can take the focus and input: visible, enabled and not a mere label.
    bool IsInteractive() const;

    // Check boxes and radio buttons.
    bool IsChecked() const { return checked_; }
    void SetCheck(bool checked) { checked_ = checked; }

    // Sliders: the position stays inside the range.
    void SetRange(int minimum, int maximum);
    int RangeMin() const { return min_; }
    int RangeMax() const { return max_; }
    void SetPos(int pos);
    int Pos() const { return pos_; }
    void SetPageSize(int size) { page_ = size < 1 ? 1 : size; }
    int PageSize() const { return page_; }
    void SetLineSize(int size) { line_ = size < 1 ? 1 : size; }
    int LineSize() const { return line_; }
    void SetTicFreq(int freq) { tic_ = freq < 1 ? 1 : freq; }
    int TicFreq() const { return tic_; }

    // Tab strips: one item per page; the position is the selected item.
    void SetItems(std::vector<std::string> itemsCp932);
    const std::vector<std::string>& ItemsUtf8() const { return items_; }
    // Each item's rectangle (same coordinates as Rect()), set by the toolkit's layout.
    std::vector<RECT>& ItemRects() { return itemRects_; }
    const std::vector<RECT>& ItemRects() const { return itemRects_; }

private:
    Kind kind_;
    int id_;
    std::string text_;
    std::string utf8_;
    RECT rect_;
    uint32_t style_;
    bool enabled_ = true;
    bool visible_ = true;
    bool checked_ = false;
    int min_ = 0;
    int max_ = 100;
    int pos_ = 0;
    int page_ = 10;
    int line_ = 1;
    int tic_ = 1;
    std::vector<std::string> items_;
    std::vector<RECT> itemRects_;
};

}  // namespace plat::ui
