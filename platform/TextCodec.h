// CP932 (the game's Shift-JIS) <-> UTF-8 through glibc's iconv "CP932", which
// knows the NEC and IBM extension rows that plain "SHIFT_JIS" lacks.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// Bytes that cannot be converted become '?' (a broken name must not end a run).
std::string Cp932ToUtf8(std::string_view cp932);
std::string Utf8ToCp932(std::string_view utf8);

// Unicode code point of one CP932 character (one or two bytes), 0 when invalid.
char32_t Cp932CharToUnicode(uint16_t code);

}  // namespace plat
