// The numbered file names of saved screenshots: prefix + the number with a fixed
// count of digits (decimal, or lowercase hexadecimal) + ".bmp", and the names a
// screen save proposes in a folder: the first free number, else the oldest file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace shot_files {

// Digit counts beyond these would not fit the 32-bit numbers of the names.
inline constexpr uint32_t kMaxDecimalDigits = 9;
inline constexpr uint32_t kMaxHexDigits = 7;

// The digit count that is used: the given one held to the largest above.
uint32_t ClampDigits(uint32_t digits, bool hexadecimal);
// The largest number a name can carry: base^digits - 1 (clamped digits), 0 for none.
uint64_t MaxFileNumber(uint32_t digits, bool hexadecimal);
// folder + prefix + (n mod (max + 1)) with the clamped digit count, zero-padded
// (one digit at least), + ".bmp".
std::string FormatShotFileName(const std::string& folder, const std::string& prefix, uint32_t digits,
                               bool hexadecimal, uint64_t n);

// What one look at a folder found for a naming scheme: the first number without a
// file, or else the number whose file was written longest ago (the lowest number
// on a tie). The folder is read once, whatever the digit count.
struct Proposal {
    uint64_t number = 0;
    bool exists = false;  // every number is taken: the file is to be overwritten
};
Proposal ProposeNumber(const std::string& folder, const std::string& prefix, uint32_t digits,
                       bool hexadecimal);
// folder + the proposed name.
std::string ProposeFileName(const std::string& folder, const std::string& prefix, uint32_t digits,
                            bool hexadecimal);

// A name the scenario gives for a file or picture: no folder separator, no "..",
// no control character (CP932 trail bytes are not separators). Empty is plain.
bool IsPlainName(const std::string& cp932Name);

// The last-write time of a file in nanoseconds since the epoch; none when there is
// no such file.
std::optional<int64_t> GetFileWriteTime(const std::string& path);

}  // namespace shot_files
