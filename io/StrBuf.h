// A small owned heap string: a zero-terminated buffer and its length. Used where
// the engine keeps a path or key that it builds piece by piece.
#pragma once

#include <cstddef>

class CStrBuf {
public:
    CStrBuf() = default;
    explicit CStrBuf(const char* text) { Assign(text, -1); }
    CStrBuf(const CStrBuf& other);
    CStrBuf& operator=(const CStrBuf& other);
    CStrBuf(CStrBuf&& other) noexcept;
    CStrBuf& operator=(CStrBuf&& other) noexcept;
    ~CStrBuf();

    // Copies at most n characters (n = -1: the whole text) into a fresh zero-filled
    // buffer of n+1 bytes; false only for a null text (the buffer is left as it was).
    bool Assign(const char* text, int n = -1);
    // Replaces the buffer by one holding both; a null text changes nothing.
    void Append(const char* text);
    // A new buffer holding this text followed by the suffix.
    CStrBuf Concat(const char* suffix) const;
    // Index of the first byte equal to b at or after start; -1 when none or when
    // start is not below the length.
    int FindByte(char b, int start) const;

    const char* Get() const { return buffer ? buffer : ""; }
    int Length() const { return length; }
    bool IsEmpty() const { return length == 0; }

private:
    void Free();

    char* buffer = nullptr;
    int length = 0;
};
