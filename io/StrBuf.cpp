/*
 * Keeps a text in one heap array that is replaced, not edited: Assign and Append build the new
 * array first, then drop the old one through Free and take the new one over. Copies and Concat go
 * through these two, while moves hand the pointer over and leave the source empty. A null buffer
 * stands for the empty text and goes with length 0.
 */
#include "io/StrBuf.h"

#include <cstring>

CStrBuf::CStrBuf(const CStrBuf& other) { Assign(other.buffer ? other.buffer : "", other.length); }

CStrBuf& CStrBuf::operator=(const CStrBuf& other) {
    if (this != &other) Assign(other.Get(), other.length);
    return *this;
}

CStrBuf::CStrBuf(CStrBuf&& other) noexcept : buffer(other.buffer), length(other.length) {
    other.buffer = nullptr;
    other.length = 0;
}

CStrBuf& CStrBuf::operator=(CStrBuf&& other) noexcept {
    if (this != &other) {
        Free();
        buffer = other.buffer;
        length = other.length;
        other.buffer = nullptr;
        other.length = 0;
    }
    return *this;
}

CStrBuf::~CStrBuf() { Free(); }

void CStrBuf::Free() {
    delete[] buffer;
    buffer = nullptr;
    length = 0;
}

bool CStrBuf::Assign(const char* text, int n) {
    if (text == nullptr) return false;
    size_t available = std::strlen(text);
    size_t count = n < 0 ? available : static_cast<size_t>(n);
    // The buffer is n+1 bytes even when the text is shorter: the rest stays zero.
    char* fresh = new char[count + 1]();
    std::memcpy(fresh, text, count < available ? count : available);
    // Freed only after the copy, because text may point into the old buffer.
    Free();
    buffer = fresh;
    // Measured, not taken from n: Assign("ab", 5) allocates 6 bytes but gives length 2.
    length = static_cast<int>(std::strlen(fresh));
    return true;
}

void CStrBuf::Append(const char* text) {
    if (text == nullptr) return;
    if (buffer == nullptr) {
        Assign(text, -1);
        return;
    }
    size_t extra = std::strlen(text);
    char* joined = new char[static_cast<size_t>(length) + extra + 1];
    std::memcpy(joined, buffer, static_cast<size_t>(length));
    std::memcpy(joined + length, text, extra + 1);
    // Worked out before Free, which sets length to 0.
    int joinedLength = length + static_cast<int>(extra);
    Free();
    buffer = joined;
    length = joinedLength;
}

CStrBuf CStrBuf::Concat(const char* suffix) const {
    CStrBuf result(*this);
    result.Append(suffix);
    return result;
}

int CStrBuf::FindByte(char b, int start) const {
    // Also covers a null buffer, whose length is 0.
    if (start < 0 || start >= length) return -1;
    const void* hit =
        std::memchr(buffer + start, static_cast<unsigned char>(b), static_cast<size_t>(length - start));
    return hit ? static_cast<int>(static_cast<const char*>(hit) - buffer) : -1;
}
