// The 32-bit operand word of the scenario code that stands for a number, a
// variable or a random number below a bound.
//   bits 0-29: a signed number, sign in bit 29;
//   bit 31:    the number is a variable index, the value is that variable;
//   bit 30:    the value (after the variable step) is a bound v, and the result is a
//              random number 0..v-1, or -(0..|v|-1) for a negative bound.
#pragma once

#include <cstdint>

using ScriptValueWord = uint32_t;

inline constexpr ScriptValueWord kValueVariableBit = 0x80000000u;
inline constexpr ScriptValueWord kValueRandomBit = 0x40000000u;

// The number of bits 0-29, sign-extended from bit 29.
constexpr int32_t ScriptValueNumber(ScriptValueWord word) {
    uint32_t low = word & 0x3FFFFFFFu;
    return (low & 0x20000000u) ? static_cast<int32_t>(low | 0xC0000000u) : static_cast<int32_t>(low);
}
constexpr bool ScriptValueIsVariable(ScriptValueWord word) { return (word & kValueVariableBit) != 0; }
constexpr bool ScriptValueIsRandom(ScriptValueWord word) { return (word & kValueRandomBit) != 0; }

// Builds a word (for tools and tests); number is cut to its 30 bits.
constexpr ScriptValueWord MakeScriptValue(int32_t number, bool variable = false, bool random = false) {
    return (static_cast<uint32_t>(number) & 0x3FFFFFFFu) | (variable ? kValueVariableBit : 0u) |
           (random ? kValueRandomBit : 0u);
}

// A random number below the bound: r = rand * 32767 + rand from the engine's
// generator, then r mod bound, negated for a negative bound. 64-bit arithmetic:
// a variable may hold INT_MIN. A zero bound gives 0.
int32_t RandomBelow(int32_t bound);
