// The breakpoint list: up to 21 addresses that end Run and Eval n.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "i8050.h"

constexpr uint32_t BreakpointEmpty = 0x10000;
constexpr int BreakpointSlots = 21;
extern uint32_t Breakpoints[BreakpointSlots];

int HexDigitValue(char c);
uint16_t ParseHex(const std::string& text);
// Breakpoints and BreakpointAt from the list's lines, in their order: the
// first BreakpointSlots of them, the rest empty. No lines empty the list.
void SetBreakpointList(const std::vector<std::string>& lines);
// Per program address, and 1000h where PC stands after the top byte: listed.
// Run and Eval n test it after every instruction, so it is a look-up rather
// than a scan of the slots.
extern uint8_t BreakpointAt[RomSize + 1];
// True when PC stands on a listed address. PC never goes past 1000h, so a
// listed address beyond it never matches.
inline bool AtBreakpoint()
{
    const uint32_t pc = uint32_t(Cpu->PC);
    return pc <= uint32_t(RomSize) && BreakpointAt[pc] != 0;
}
