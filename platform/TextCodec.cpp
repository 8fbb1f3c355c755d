/*
 * Converts text through iconv. Convert serves both string directions and opens a descriptor for
 * each call, so calls share no state. Cp932CharToUnicode instead looks codes up in a table that
 * its first call fills.
 */
#include "platform/TextCodec.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <vector>

namespace plat {
namespace {

std::string Convert(const char* to, const char* from, std::string_view in) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
    std::string out;
    // Four times the input plus 8 is ample, as a half-width katakana byte becomes three bytes of
    // UTF-8; 10 bytes get room for 48.
    out.resize(in.size() * 4 + 8);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    while (srcLeft > 0) {
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) {
            size_t used = out.size() - dstLeft;
            out.resize(out.size() * 2);
            // The resize may move the buffer, so dst is rebuilt from the count already written.
            dst = out.data() + used;
            dstLeft = out.size() - used;
            continue;
        }
        // EILSEQ or EINVAL: replace one byte and go on.
        if (dstLeft == 0) continue;
        *dst++ = '?';
        --dstLeft;
        // Only one byte is skipped, so a three-byte character that CP932 lacks leaves three '?'.
        ++src;
        --srcLeft;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    iconv_close(cd);
    out.resize(out.size() - dstLeft);
    return out;
}

char32_t DecodeUtf8(const std::string& s) {
    if (s.empty()) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    if (p[0] < 0x80) return p[0];
    // n is the number of continuation bytes and also sets the mask of the lead byte: E3 81 82 has
    // n = 2, keeps 3 of E3 and gives 0x3042.
    int n = (p[0] >= 0xF0) ? 3 : (p[0] >= 0xE0) ? 2 : 1;
    if (static_cast<int>(s.size()) < n + 1) return 0;
    char32_t c = p[0] & (0x3F >> n);
    for (int i = 1; i <= n; ++i) c = (c << 6) | (p[i] & 0x3F);
    return c;
}

}  // namespace

std::string Cp932ToUtf8(std::string_view cp932) { return Convert("UTF-8", "CP932", cp932); }
std::string Utf8ToCp932(std::string_view utf8) { return Convert("CP932", "UTF-8", utf8); }

char32_t Cp932CharToUnicode(uint16_t code) {
    // Built once: every single byte and every lead/trail pair.
    static std::vector<char32_t> table;
    static std::once_flag once;
    std::call_once(once, [] {
        // Codes not filled below stay 0, the mark for invalid; the whole table does if iconv_open
        // fails.
        table.assign(0x10000, 0);
        iconv_t cd = iconv_open("UTF-8", "CP932");
        if (cd == reinterpret_cast<iconv_t>(-1)) return;
        auto one = [&](const char* bytes, size_t n) -> char32_t {
            char in[2] = {bytes[0], n > 1 ? bytes[1] : '\0'};
            char out[8];
            char* src = in;
            size_t srcLeft = n;
            char* dst = out;
            size_t dstLeft = sizeof out;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            // A lead byte alone fails here as incomplete and gives 0.
            if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1) || srcLeft != 0)
                return 0;
            return DecodeUtf8(std::string(out, sizeof out - dstLeft));
        };
        for (int b = 0; b < 0x100; ++b) {
            char c = static_cast<char>(b);
            table[b] = one(&c, 1);
        }
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            // 0xA1 to 0xDF are half-width katakana, single bytes that start no pair.
            if (lead >= 0xA0 && lead <= 0xDF) continue;
            for (int trail = 0x40; trail <= 0xFC; ++trail) {
                char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                table[(lead << 8) | trail] = one(pair, 2);
            }
        }
        iconv_close(cd);
    });
    return table[code];
}

}  // namespace plat
