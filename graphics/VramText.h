// Number formatting of the script's inline text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// `value` as at least `minDigits` characters: half-width ("-", " ", "0".."9") or
// full-width ("－", "　", "０".."９") CP932. Without zero padding the places left
// of the first digit are spaces; a minus sign stays in front of them. The
// smallest 32-bit value is shown with all its digits.
std::string FormatNumber(int32_t value, int32_t minDigits, bool zeroPad, bool halfWidth);
// The same for script variable `index`, read through `variables` (none: 0), into
// `buffer` (replaced).
void FormatVarNumber(const std::function<int32_t(int32_t index)>& variables, int32_t index, int32_t minDigits,
                     bool zeroPad, std::string& buffer, bool halfWidth);
