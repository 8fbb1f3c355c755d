// Reading INI files as GetPrivateProfileString does: sections "[name]", lines
// "key=value", names compared without regard to ASCII case, blanks around names and
// values dropped, one pair of matching quotes around a value removed, lines starting
// with ';' ignored. Texts are bytes (CP932 in the game's files).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// The value, or `defaultValue` when the file, the section or the key is missing.
std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, const std::string& path);

// The buffer form: copies at most size - 1 bytes and a terminating zero; answers the
// number of bytes copied (without the zero). size 0 copies nothing.
uint32_t GetPrivateProfileString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue, char* buffer, uint32_t size,
                                 const std::string& path);

}  // namespace plat
