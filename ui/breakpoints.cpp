// The breakpoint list's addresses: the lines of ListBox2 mirrored in
// Breakpoints, and BreakpointAt, the look-up the run loops test.
#include "breakpoints.h"

#include <algorithm>
#include <iterator>

#include "i8050.h"

// Turns up to 21 lines of hex text into addresses, kept twice: in list order in Breakpoints, and
// as one flag per address in BreakpointAt. SetBreakpointList rebuilds both from scratch, so they
// agree once it returns. BreakpointEmpty lies above any 16-bit result, so no parsed line can look
// like an empty slot.
uint32_t Breakpoints[BreakpointSlots] = {
    BreakpointEmpty, BreakpointEmpty, BreakpointEmpty, BreakpointEmpty, BreakpointEmpty,
    BreakpointEmpty, BreakpointEmpty, BreakpointEmpty, BreakpointEmpty, BreakpointEmpty,
    BreakpointEmpty, BreakpointEmpty, BreakpointEmpty, BreakpointEmpty, BreakpointEmpty,
    BreakpointEmpty, BreakpointEmpty, BreakpointEmpty, BreakpointEmpty, BreakpointEmpty,
    BreakpointEmpty};

uint8_t BreakpointAt[RomSize + 1];


int HexDigitValue(char c)
{
    static const char Digits[] = "0123456789ABCDEF";
    for (int i = 0; i < 16; ++i)
        if (Digits[i] == c)
            return i;
    // Any other character counts as zero but keeps its place: "1G2" parses as 102h.
    return 0;
}

uint16_t ParseHex(const std::string& text)
{
    std::string s = text;
    const size_t h = s.find('H');
    if (h != std::string::npos)
        s.erase(h, 1);
    uint16_t result = 0;
    uint16_t weight = 1;  // 16-bit: a fifth digit from the end weighs nothing
    for (size_t i = s.size(); i-- > 0;) {
        char c = s[i];
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        result = uint16_t(result + HexDigitValue(c) * weight);
        weight = uint16_t(weight * 16);
    }
    return result;
}

void SetBreakpointList(const std::vector<std::string>& lines)
{
    // A blank line within the list parses to address 0, not to BreakpointEmpty.
    for (int i = 0; i < BreakpointSlots; ++i)
        Breakpoints[i] = i < int(lines.size()) ? ParseHex(lines[size_t(i)]) : BreakpointEmpty;
    std::fill(std::begin(BreakpointAt), std::end(BreakpointAt), 0);
    // The bound keeps empty slots and addresses above RomSize from writing past the table.
    for (uint32_t address : Breakpoints)
        if (address <= uint32_t(RomSize))
            BreakpointAt[address] = 1;
}
