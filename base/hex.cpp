// Hex text as a string.
#include "hex.h"

#include <cctype>

std::string HexText(uint64_t value, int minDigits)
{
    // PutHex writes at most 16 digits and no NUL, so its returned end bounds the string.
    char text[16];
    return std::string(text, PutHex(text, value, minDigits));
}

std::string HexNumber(uint64_t value)
{
    // Zero still gives one digit, so digits[0] exists.
    const std::string digits = HexText(value, 1);
    return (std::isdigit(static_cast<unsigned char>(digits[0])) ? digits : "0" + digits) + "h";
}
