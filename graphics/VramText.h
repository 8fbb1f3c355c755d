// Number formatting of the script's inline text, and the bound of every font height
// the script gives (`GPB` for text in pictures, `PB` for the message windows).
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/Types.h"

// The tallest text a 640x480 picture can show: a character cell as high as the
// picture. Taller fonts only cost time and memory (a glyph's bitmap grows with the
// square of its height, the message windows draw at twice the size), so heights from
// the script are held to it.
inline constexpr int32_t kMaxTextHeight = plat::kScreenHeight;
// A height held to -kMaxTextHeight..kMaxTextHeight: a negative height keeps asking
// for the character height instead of the cell, as the font maker reads it.
inline int32_t ClampTextHeight(int32_t height) { return std::clamp(height, -kMaxTextHeight, kMaxTextHeight); }

// `value` as at least `minDigits` characters: half-width ("-", " ", "0".."9") or
// full-width ("－", "　", "０".."９") CP932. Without zero padding the places left
// of the first digit are spaces; a minus sign stays in front of them. The
// smallest 32-bit value is shown with all its digits.
std::string FormatNumber(int32_t value, int32_t minDigits, bool zeroPad, bool halfWidth);
// The same for script variable `index`, read through `variables` (none: 0), into
// `buffer` (replaced).
void FormatVarNumber(const std::function<int32_t(int32_t index)>& variables, int32_t index, int32_t minDigits,
                     bool zeroPad, std::string& buffer, bool halfWidth);
