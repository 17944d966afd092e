// Hexadecimal text as the program shows it everywhere: upper case, no prefix
// or suffix, at least a given number of digits. The one home of hex digits:
// every file, view and line that shows hex writes it with these.
#pragma once

#include <cstdint>
#include <string>

// Writes value with at least minDigits digits (1 to 16) at out and gives the
// end; no NUL is written.
inline char* PutHex(char* out, uint64_t value, int minDigits)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    int n = minDigits < 1 ? 1 : minDigits > 16 ? 16 : minDigits;
    while (n < 16 && (value >> (4 * n)) != 0)
        ++n;
    for (int i = n - 1; i >= 0; --i)
        *out++ = Digits[(value >> (4 * i)) & 0xF];
    return out;
}

// HexText(0x5C, 3) is "05C", HexText(0x1234, 2) "1234".
std::string HexText(uint64_t value, int minDigits);
// Hex as the debugger's expressions and asm48 read it back: a leading digit
// and an h, "5CFh", "0A4h", "0h".
std::string HexNumber(uint64_t value);
