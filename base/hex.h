// Hexadecimal text as the program shows it everywhere: upper case, no prefix
// or suffix, at least a given number of digits.
#pragma once

#include <cstdint>

// Writes value with at least minDigits digits (1 to 8) at out and gives the
// end; no NUL is written.
inline char* PutHex(char* out, uint32_t value, int minDigits)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    int n = minDigits;
    while (n < 8 && (value >> (4 * n)) != 0)
        ++n;
    for (int i = n - 1; i >= 0; --i)
        *out++ = Digits[(value >> (4 * i)) & 0xF];
    return out;
}
