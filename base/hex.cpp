// Hex text as a string.
#include "hex.h"

std::string HexText(uint64_t value, int minDigits)
{
    char text[16];
    return std::string(text, PutHex(text, value, minDigits));
}
