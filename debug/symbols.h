// The firmware's labels, read from asm48's symbol file ("NAME ADDR" a line,
// the address in hex), looked up both ways. Names compare without regard to
// case, as asm48 reads them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TSymbol {
    std::string Name;
    uint16_t Address;  // 000h-FFFh
};

// By address, then in file order; empty when no file is loaded.
extern std::vector<TSymbol> Symbols;
// The file they came from, "" when none.
extern std::string SymbolFile;

// Replaces the table with the file's labels. Raises EDebugError naming the
// file and the line for a missing file or a bad line; the table is then left
// as it was.
void SymbolsLoad(const std::string& path);
void SymbolsClear();
// The symbol file that belongs to an image: the image's path with ".sym" for
// its extension (pltrom.bin -> pltrom.sym).
std::string SymbolFileFor(const std::string& imagePath);

// Name to address; false when there is no such label.
bool SymbolAddress(const std::string& name, uint16_t& address);
// Address to "NAME" or "NAME+n" (n in hex) after the nearest label at or below
// it; "" when there is none.
std::string SymbolName(uint16_t address);
// The exact label at an address, "" when none (the first in file order).
std::string SymbolAt(uint16_t address);
