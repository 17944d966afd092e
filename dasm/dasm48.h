// The disassembler: one or two bytes of 8050 code in, one listing line and the
// instruction's length out. Stateless; the listing of the main window and the
// runner's --listing are built from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Texts exactly as listed: a two-byte instruction's text ends where its
// operand is appended ("MOV A,", "JZ ", "JMP 2").
extern const char* const Mnemonics[256];
// 0: one byte, 1: two bytes (immediate or jump target), 2: invalid opcode.
extern const uint8_t OperandKinds[256];

// Longest line DisassembleOne can produce ("0001: 01     Invalid opcode").
constexpr int DasmMaxLine = 27;

// Writes the line for the instruction at bytes (bytes[1] is read only for a
// two-byte instruction) into line, cut to capacity characters and
// NUL-terminated, so line must hold capacity + 1 chars. The address is only
// printed, as four hex digits. Gives the length in bytes, 1 or 2.
uint16_t DisassembleOne(const uint8_t* bytes, uint16_t address, char* line, uint8_t capacity);

// Where the jump or call in bytes, at address, goes: JMP and CALL within the
// 2 KB bank the code sits in, a conditional jump (DJNZ too) within the page of
// its operand byte. False for every other instruction.
bool JumpTarget(const uint8_t* bytes, uint16_t address, uint16_t& target);
// The listing as the main window shows it: count lines from pc, each starting
// where the previous instruction ended. rom is the 4096 bytes of program
// memory and is never read outside them: addresses wrap into 000h-FFFh as the
// CPU's fetch does (1000h reads 000h), each line shows its wrapped address,
// and a two-byte instruction at FFFh takes its operand from 000h.
std::vector<std::string> ListingLines(const uint8_t* rom, int32_t pc, int count);
