// The 26 opcodes that name no MCS-48 instruction, written once for every
// test that needs them.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

inline constexpr std::array<uint8_t, 26> UndefinedOpcodes = {
    0x01, 0x06, 0x0B, 0x22, 0x33, 0x38, 0x3B, 0x63, 0x66, 0x73, 0x82, 0x87, 0x8B,
    0x9B, 0xA2, 0xA6, 0xB7, 0xC0, 0xC1, 0xC2, 0xC3, 0xD6, 0xE0, 0xE1, 0xE2, 0xF3};

inline bool IsUndefinedOpcode(int opcode)
{
    return std::find(UndefinedOpcodes.begin(), UndefinedOpcodes.end(), opcode) != UndefinedOpcodes.end();
}

// Two undefined opcodes that the listing shows as "X" with a length instead
// of "Invalid opcode": 22h as one byte, D6h as two.
inline constexpr uint8_t ListedAsX[] = {0x22, 0xD6};
