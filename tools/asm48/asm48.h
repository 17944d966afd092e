// The MCS-48 assembler as a library: source text in, a 4096-byte image, the
// errors, the listing and the symbols out. Nothing here touches files, so the
// command-line tool, the tests and the firmware build share one code path.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Asm48 {

constexpr int ImageSize = 4096;

struct TAsmError {
    std::string File;
    int Line;                 // 1-based source line
    std::string Text;
    // "file.asm:12: error: unknown mnemonic 'MOVE'"
    std::string Format() const;
};

struct TAsmSymbol {
    std::string Name;         // as spelled where it was defined
    int64_t Value;
    bool IsLabel;             // false for EQU and SET names
    bool IsSet = false;       // a SET name: Value is its last value
    int Line = 0;             // where it was (first) defined
};

// One source line as the listing shows it.
struct TAsmLine {
    int Line;
    int Address;              // location counter at the start of the line
    std::vector<uint8_t> Bytes;
    bool ShowAddress;         // the line has a label, bytes or a DS
    bool HasValue;            // EQU/SET line: Value is shown instead of an address
    int64_t Value;
    std::string Source;
};

struct TAsmResult {
    std::vector<uint8_t> Image;        // always ImageSize bytes; unused bytes 00h
    std::vector<TAsmError> Errors;     // in line order; empty on success
    std::vector<TAsmSymbol> Symbols;   // sorted by name
    std::vector<TAsmLine> Lines;
    bool Ok() const { return Errors.empty(); }
};

TAsmResult Assemble(const std::string& source, const std::string& fileName);

// Text fit for a message: control bytes, bytes that are not UTF-8 and the
// invisible byte-order mark become escapes such as \x00.
std::string Printable(const std::string& text);

// Address, bytes and source of every line, then the symbol table.
std::string FormatListing(const TAsmResult& result, const std::string& fileName);

// One "NAME ADDR" line per label, the address as three upper-case hex digits,
// sorted by address and then by name. EQU and SET names are left out: they
// are often data memory addresses or constants, not places in the program.
std::string FormatSymbolFile(const TAsmResult& result);

// The debug information for a debugger: which source line made every byte,
// every label and every EQU and SET name, one record a line (see the README's
// asm48 section): "LINE 05CF 1 1 1324", "LABEL SELPEN 05BB", "EQU HELD 21".
std::string FormatDebugFile(const TAsmResult& result, const std::string& fileName);

}  // namespace Asm48
