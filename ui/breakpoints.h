// The breakpoint list: up to 21 addresses that end Run and Eval n.
#pragma once

#include <cstdint>
#include <string>

constexpr uint32_t BreakpointEmpty = 0x10000;
constexpr int BreakpointSlots = 21;
extern uint32_t Breakpoints[BreakpointSlots];

int HexDigitValue(char c);
uint16_t ParseHex(const std::string& text);
// The entry's address onto the list (SpeedButton1, Enter in Edit1).
void AddBreakpoint();
// The selected line off the list (SpeedButton2).
void RemoveBreakpoint();
// True when PC stands on a listed address.
bool AtBreakpoint();
